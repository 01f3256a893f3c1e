// The blocked users screen's state: the stored list (fetched when there is none, or on pull to
// refresh), unblocking one user or everyone. A failed call leaves the list as it was; an unblock
// outdates a list fetch already on its way.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { blocked, users, type BlockedUser } from '@/core/contacts';
import { report } from './contactActions';

export interface BlockedUsersState {
  users: BlockedUser[];
  loaded: boolean;
}

/** Unblocks `username`; false when the service refused. */
export async function unblockUser(username: string, screen: ScreenSignal): Promise<boolean> {
  try {
    await users.unblock({ username }, { signal: screen.signal });
    return true;
  } catch (error) {
    report(error, 'users.unblock');
    return false;
  }
}

export function createBlockedUsers(screen: ScreenSignal) {
  const state = reactive<BlockedUsersState>({ users: [], loaded: false });
  let changes = 0;

  async function load(fetch: boolean): Promise<void> {
    const changesBefore = changes;
    try {
      const answer = await blocked.list({ fetch }, { signal: screen.signal });
      if (changesBefore === changes) {
        state.users = answer.users;
        state.loaded = true;
      }
    } catch (error) {
      report(error, 'blocked.list');
    }
  }

  async function unblock(user: BlockedUser): Promise<boolean> {
    const done = await unblockUser(user.username, screen);
    if (done) {
      changes += 1;
      state.users = state.users.filter((shown) => shown.username !== user.username);
    }
    return done;
  }

  /** Unblocks every user (the user has confirmed). */
  async function unblockEveryone(): Promise<boolean> {
    try {
      await blocked.unblockEveryone({}, { signal: screen.signal });
      changes += 1;
      state.users = [];
      return true;
    } catch (error) {
      report(error, 'blocked.unblockEveryone');
      return false;
    }
  }

  return { state, load, unblock, unblockEveryone };
}
