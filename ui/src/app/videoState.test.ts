import { beforeEach, describe, expect, it } from 'vitest';
import { postVideoStor } from './videoState';

describe('video playback state', () => {
  beforeEach(() => {
    postVideoStor.isMutedGlobal = true;
    postVideoStor.visible_video_post_index = 0;
    postVideoStor.current_page_full_path = '';
  });

  it.each([
    [[3, 4, 5], 4],
    [[6, 7, 8], 7],
    [[2], null],
    [[], null],
  ])('visible rows %j let row %s play', (rows, playing) => {
    postVideoStor.setVisibleVideoPostIndex(rows);
    expect(postVideoStor.visible_video_post_index).toBe(playing);
    for (const row of rows) {
      expect(postVideoStor.getIsAutoplay(row)).toBe(row === playing);
      expect(postVideoStor.getIsMuted(row)).toBe(true);
    }
  });

  it('unmuting the playing video keeps the sound for the next playing row', () => {
    postVideoStor.setVisibleVideoPostIndex([3, 4, 5]);
    postVideoStor.setIsMutedGlobal(false, 4);
    expect(postVideoStor.getIsMuted(4)).toBe(false);
    expect(postVideoStor.getIsMuted(5)).toBe(true);
    postVideoStor.setVisibleVideoPostIndex([6, 7, 8]);
    expect(postVideoStor.getIsAutoplay(7)).toBe(true);
    expect(postVideoStor.getIsMuted(7)).toBe(false);
  });

  it('only the current page shows its players', () => {
    postVideoStor.setCurrentFullPathPage('/timeline');
    expect(postVideoStor.getIsPageShowing('/timeline')).toBe(true);
    postVideoStor.setCurrentFullPathPage('/blogs/blog/3');
    expect(postVideoStor.getIsPageShowing('/timeline')).toBe(false);
  });
});
