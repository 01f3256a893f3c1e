// The profile screen's state: another user's profile from users.profile (the stored copy unless
// fetched; whether they are blocked is always asked), blocking and unblocking, and adding them to
// the contacts. A failed call leaves what is shown as it was.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { CoreError, isNoResult } from '@/core';
import { contacts, users, type UserProfileView } from '@/core/contacts';
import { report, type AddOutcome } from './contactActions';

export interface UserState {
  username: string;
  view: UserProfileView | null;
  notFound: boolean;
  /** The profile could not be loaded and none is shown. */
  loadFailed: boolean;
}

export function createUser(screen: ScreenSignal) {
  const state = reactive<UserState>({ username: '', view: null, notFound: false, loadFailed: false });
  let loads = 0;

  /** Shows `username`'s profile; `fetch` asks the service again instead of the stored copy. */
  async function load(username: string, fetch: boolean): Promise<void> {
    const load = ++loads;
    if (username !== state.username) {
      state.username = username;
      state.view = null;
      state.notFound = false;
    }
    state.loadFailed = false;
    try {
      const view = await users.profile({ username, fetch }, { signal: screen.signal });
      if (load === loads) {
        state.view = view;
        state.notFound = false;
      }
    } catch (error) {
      if (load === loads && error instanceof CoreError && error.message === 'not found') {
        state.view = null;
        state.notFound = true;
        return;
      }
      if (load === loads && !isNoResult(error)) {
        state.loadFailed = state.view === null;
      }
      report(error, 'users.profile');
    }
  }

  /** Blocks (true) or unblocks the shown user; false when the service refused. */
  async function setBlocked(blocked: boolean): Promise<boolean> {
    const view = state.view;
    if (!view) {
      return false;
    }
    try {
      const params = { username: view.username };
      await (blocked ? users.block(params, { signal: screen.signal }) : users.unblock(params, { signal: screen.signal }));
      loads += 1;
      view.blocked = blocked;
      return true;
    } catch (error) {
      report(error, blocked ? 'users.block' : 'users.unblock');
      return false;
    }
  }

  /** Adds the shown user to the contacts; null when the call failed. */
  async function addToContacts(): Promise<AddOutcome | null> {
    const view = state.view;
    if (!view) {
      return null;
    }
    try {
      const { outcome } = await contacts.add({ username: view.username }, { signal: screen.signal });
      if (outcome === 'added') {
        view.inContacts = true;
      }
      return outcome;
    } catch (error) {
      report(error, 'contacts.add');
      return null;
    }
  }

  return { state, load, setBlocked, addToContacts };
}
