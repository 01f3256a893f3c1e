import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createCallsSearch, searchDelayMilliseconds } from './CallsSearch.state';
import { callRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const screen = () => ({ signal: new AbortController().signal });

describe('call search', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('calls.search', ({ term, filter }) => ({ rows: [callRow(`${term}-${filter}`), callRow(`${term}-2`)] }));
  });
  afterEach(() => vi.useRealTimers());

  it('searches 1.5 s after the last change with the then-current text, clearing the results on each change', async () => {
    const search = createCallsSearch(screen());
    search.input('b');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    search.input('bo ');
    expect(search.state.rows).toEqual([]);
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    expect(fakeCore.callsOf('calls.search')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fakeCore.callsOf('calls.search').map((call) => call.params)).toEqual([{ term: 'bo', filter: 'all' }]);
    expect(search.state.rows.map((row) => row.callId)).toEqual(['bo-all', 'bo-2']);
    search.input('bob');
    expect(search.state.rows).toEqual([]);
  });

  it('sends nothing for an empty text, nor for one typed before the page was left', async () => {
    const search = createCallsSearch(screen());
    search.input('   ');
    expect(search.state.searching).toBe(false);
    search.input('bob');
    search.stop();
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds * 2);
    expect(fakeCore.callsOf('calls.search')).toEqual([]);
  });

  it('searches again at once with a new type filter; a removed record stays removed', async () => {
    const search = createCallsSearch(screen());
    search.input('bob');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    await search.setFilter('missed');
    expect(search.state.rows.map((row) => row.callId)).toEqual(['bob-missed', 'bob-2']);
    search.removed('bob-missed');
    expect(search.state.rows.map((row) => row.callId)).toEqual(['bob-2']);
    fakeCore.answers.set('calls.search', () => ({ rows: [callRow('bob-2'), callRow('bob-3')] }));
    await search.setFilter('all');
    expect(fakeCore.callsOf('calls.search').map((call) => call.params)).toEqual([
      { term: 'bob', filter: 'all' },
      { term: 'bob', filter: 'missed' },
      { term: 'bob', filter: 'all' },
    ]);
    expect(search.state.rows.map((row) => row.callId)).toEqual(['bob-2', 'bob-3']);
  });

  it('pull to refresh clears the text and the results, and drops a late answer', async () => {
    let release: () => void = () => {};
    fakeCore.answers.set('calls.search', () => new Promise((resolve) => (release = () => resolve({ rows: [callRow('late')] }))));
    const search = createCallsSearch(screen());
    search.input('bob');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    search.reset();
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect([search.state.term, search.state.rows, search.state.searching]).toEqual(['', [], false]);
  });
});
