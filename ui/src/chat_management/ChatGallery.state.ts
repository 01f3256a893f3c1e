// The gallery's state: four lists (photos, videos, audios, files), each grouped by zoned day in the
// core, loaded video, image, audio and file in that order; the segment picks the one shown.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement, type GalleryDay } from '@/core/chat_management';
import { reportFailure } from './report';

export type GalleryType = 'image' | 'video' | 'audio' | 'file';
/** The segments in display order ("Photo", "Video", "Audios", "Files"). */
export const gallerySegments: readonly GalleryType[] = ['image', 'video', 'audio', 'file'];
/** The order the lists are loaded in. */
export const galleryLoadOrder: readonly GalleryType[] = ['video', 'image', 'audio', 'file'];

export interface ChatGalleryState {
  segment: GalleryType;
  days: Record<GalleryType, GalleryDay[]>;
  loaded: boolean;
}

export function createChatGallery(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatGalleryState>({ segment: 'image', days: { image: [], video: [], audio: [], file: [] }, loaded: false });

  async function load(reload: 'none' | 'full'): Promise<void> {
    for (const type of galleryLoadOrder) {
      try {
        state.days[type] = (await chatManagement.gallery({ chatId, type, reload }, { signal: screen.signal })).days;
      } catch (error) {
        if (!reportFailure(error, `chatManagement.gallery ${type}`)) {
          return;
        }
      }
    }
    state.loaded = true;
  }

  return { state, load };
}
