import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BlockedUser } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { createBlockedUsersSearch } from './BlockedUsersSearch.state';
import { searchDelayMilliseconds } from './debouncedSearch';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const bob: BlockedUser = { username: 'bob', since: '1 May 2026' };
const eve: BlockedUser = { username: 'eve', since: '2 May 2026' };

describe('blocked users search', () => {
  beforeEach(() => fakeCore.reset());
  afterEach(() => vi.useRealTimers());

  it('the search asks the service half a second after the last change; an unblocked user leaves the results', async () => {
    vi.useFakeTimers();
    fakeCore.answers.set('blocked.search', () => ({ users: [bob, eve] }));
    fakeCore.answers.set('users.unblock', () => ({}));
    const search = createBlockedUsersSearch({ signal: new AbortController().signal });
    search.input('b');
    search.input('e');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    expect(fakeCore.callsOf('blocked.search').map((call) => call.params)).toEqual([{ text: 'e' }]);
    expect(await search.unblock(bob)).toBe(true);
    expect(search.state.results).toEqual([eve]);
  });
});
