import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createChatsSearch, searchDelayMilliseconds } from './ChatsSearch.state';
import { chatRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('chat search', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('chats.search', ({ term }) => ({
      personal: [chatRow(`p-${term}`)],
      public: [chatRow(`g-${term}`, { kind: 'public' })],
    }));
  });
  afterEach(() => vi.useRealTimers());

  it('searches half a second after the last change, for the latest term only', async () => {
    const search = createChatsSearch({ signal: new AbortController().signal });
    search.input('a');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    search.input('ab ');
    expect(search.state.searching).toBe(true);
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    expect(fakeCore.callsOf('chats.search')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fakeCore.callsOf('chats.search').map((call) => call.params)).toEqual([{ term: 'ab' }]);
    expect(search.state.personal.map((row) => row.chatId)).toEqual(['p-ab']);
    expect(search.state.public.map((row) => row.chatId)).toEqual(['g-ab']);
    expect(search.state.searching).toBe(false);
  });

  it('clears the results on every change and never searches a blank term', async () => {
    const search = createChatsSearch({ signal: new AbortController().signal });
    search.input('chat');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    expect(search.state.personal).toHaveLength(1);
    search.input('   ');
    expect([search.state.personal, search.state.public, search.state.searching]).toEqual([[], [], false]);
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds * 2);
    expect(fakeCore.callsOf('chats.search')).toHaveLength(1);
  });

  it('shows no late answer to a term that changed meanwhile', async () => {
    let release: () => void = () => {};
    fakeCore.answers.set('chats.search', () => new Promise((resolve) => (release = () => resolve({ personal: [chatRow('late')], public: [] }))));
    const search = createChatsSearch({ signal: new AbortController().signal });
    search.input('old');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    search.input('');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(search.state.personal).toEqual([]);
  });

  it('drops a search not yet started when the page is left', async () => {
    const search = createChatsSearch({ signal: new AbortController().signal });
    search.input('chat');
    search.stop();
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds * 2);
    expect(fakeCore.callsOf('chats.search')).toEqual([]);
    expect(search.state.searching).toBe(false);
  });
});
