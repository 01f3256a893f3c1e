import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import type { FoundMessage } from '@/core/message_actions';
import { createChatSearch, searchDelayMilliseconds } from './ChatSearch.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const found = (messageId: number, html: string): FoundMessage => ({
  messageId,
  chatId: 'c1',
  author: 'ann',
  authorAvatar: '',
  isOwn: false,
  kind: 'message',
  html,
  media: null,
  timeLabel: '10:00',
  dayLabel: 'Today',
  reactions: [],
});

describe('in-chat search', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('chatSearch.search', ({ term, filter }) => ({ results: [found(1, `${term} ${filter}`)] }));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    [true, true],
    [false, false],
  ])('searches the latest term half a second after typing stops (oldest first: %s)', async (oldestFirst, sent) => {
    const search = createChatSearch({ signal: new AbortController().signal }, 'c1', oldestFirst);
    search.input('lu');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    search.input(' lunch ');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    expect(fakeCore.callsOf('chatSearch.search').map((call) => call.params)).toEqual([
      { chatId: 'c1', term: 'lunch', oldestFirst: sent, filter: 'all' },
    ]);
    expect(search.state.results.map((result) => result.html)).toEqual(['lunch all']);
  });

  it('clears the results at once and never searches a blank term', async () => {
    const search = createChatSearch({ signal: new AbortController().signal }, 'c1', false);
    search.input('lunch');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    search.input('  ');
    expect(search.state.results).toEqual([]);
    expect(search.state.searching).toBe(false);
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    expect(fakeCore.callsOf('chatSearch.search')).toHaveLength(1);
  });

  it('searches again with a new filter, and marks a deleted result', async () => {
    const search = createChatSearch({ signal: new AbortController().signal }, 'c1', false);
    search.input('lunch');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    await search.choose('links');
    expect(search.state.results.map((result) => result.html)).toEqual(['lunch links']);
    search.deleted(1);
    expect(search.state.results[0]).toMatchObject({ kind: 'deleted', html: '' });
  });

  it('drops an answer that arrives after the term changed', async () => {
    let release: () => void = () => undefined;
    fakeCore.answers.set('chatSearch.search', ({ term }) => new Promise((resolve) => (release = () => resolve({ results: [found(1, term)] }))));
    const search = createChatSearch({ signal: new AbortController().signal }, 'c1', false);
    search.input('old');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    search.input('new');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(search.state.results).toEqual([]);
  });
});
