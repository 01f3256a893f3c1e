// The page-wide video state: which list row may play by itself, whether it has sound, and which
// page is current (players exist only while their page is).
import { reactive } from 'vue';

type Row = number | null | undefined;

export const postVideoStor = reactive({
  isMutedGlobal: true,
  /** The row allowed to play; null when no row plays. */
  visible_video_post_index: 0 as number | null,
  current_page_full_path: '',

  /** False only for the playing row while the page-wide mute is off. */
  getIsMuted(row: Row): boolean {
    return !(row === this.visible_video_post_index && row !== null && row !== undefined && !this.isMutedGlobal);
  },

  getIsAutoplay(row: Row): boolean {
    return row !== null && row !== undefined && row === this.visible_video_post_index;
  },

  getIsPageShowing(path: string): boolean {
    return path === this.current_page_full_path;
  },

  setIsMutedGlobal(muted: boolean, row: Row): void {
    this.isMutedGlobal = muted;
    this.visible_video_post_index = row ?? null;
  },

  /** The second visible row plays; a single visible row leaves none playing. */
  setVisibleVideoPostIndex(visibleRows: number[]): void {
    this.visible_video_post_index = visibleRows.length > 1 ? (visibleRows[1] ?? null) : null;
  },

  setPlayVideoPostIndex(row: Row): void {
    const next = row ?? null;
    if (this.visible_video_post_index !== next) {
      this.visible_video_post_index = next;
    }
  },

  setCurrentFullPathPage(path: string): void {
    this.current_page_full_path = path;
  },
});
