import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createChatGallery } from './ChatGallery.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('chat gallery', () => {
  beforeEach(() => fakeCore.reset());

  it('loads videos, images, audios and files in that order, each into its own segment', async () => {
    fakeCore.answers.set('chatManagement.gallery', ({ type }) => ({
      days: [{ day: '2026-01-02', label: 'Today', items: [{ id: type, file: `https://f/${type}`, poster: '', name: type, time: 1 }] }],
    }));
    const gallery = createChatGallery({ signal: new AbortController().signal }, 'c1');
    await gallery.load('full');
    expect(fakeCore.callsOf('chatManagement.gallery').map((call) => [call.params.type, call.params.reload])).toEqual([
      ['video', 'full'],
      ['image', 'full'],
      ['audio', 'full'],
      ['file', 'full'],
    ]);
    expect(gallery.state.days.audio[0]?.items[0]?.file).toBe('https://f/audio');
    expect(gallery.state.loaded).toBe(true);
  });

  it('still loads the other lists when one fails', async () => {
    fakeCore.answers.set('chatManagement.gallery', ({ type }) => (type === 'image' ? Promise.reject(new Error('down')) : { days: [] }));
    const gallery = createChatGallery({ signal: new AbortController().signal }, 'c1');
    await gallery.load('none');
    expect(fakeCore.callsOf('chatManagement.gallery')).toHaveLength(4);
  });
});
