// The blocked users search's state: blocked.search half a second after the last change of the
// text; an unblocked user leaves the results.
import type { ScreenSignal } from '@/app/screenLifecycle';
import { blocked, type BlockedUser } from '@/core/contacts';
import { unblockUser } from './BlockedUsers.state';
import { createDebouncedSearch } from './debouncedSearch';

export function createBlockedUsersSearch(screen: ScreenSignal) {
  const search = createDebouncedSearch<BlockedUser>('blocked.search', async (text) => {
    const found = await blocked.search({ text }, { signal: screen.signal });
    return found.users;
  });

  async function unblock(user: BlockedUser): Promise<boolean> {
    const done = await unblockUser(user.username, screen);
    if (done) {
      search.state.results = search.state.results.filter((shown) => shown.username !== user.username);
    }
    return done;
  }

  return { ...search, unblock };
}
