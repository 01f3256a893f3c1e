// The contacts screen's state: the matched users and the merged address book from contacts.list
// (which synchronises first when a local list is missing), and the screen menu's operations.
// keyMissing means this device cannot decrypt the lists: nothing was synchronised, and the screen
// sends the user to restore the key from its backup (no new key pair is ever made here).
// A failed call leaves the lists as they were. A change made here (import, resync, delete) outdates
// every list fetch already on its way: such an answer is dropped.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { contacts, type ContactEntry, type ContactLists } from '@/core/contacts';
import { report } from './contactActions';

export type ContactsTab = 'users' | 'system';

export interface ContactsState {
  users: ContactEntry[];
  system: ContactEntry[];
  loaded: boolean;
  /** A synchronisation or import is running. */
  busy: boolean;
  keyMissing: boolean;
  /** The last load failed before anything was shown. */
  loadFailed: boolean;
  tab: ContactsTab;
}

/** What an import came to: the number of entries read, cancelled, or failed. */
export type ImportOutcome = { imported: number } | 'cancelled' | 'failed';

export function createContacts(screen: ScreenSignal) {
  const state = reactive<ContactsState>({ users: [], system: [], loaded: false, busy: false, keyMissing: false, loadFailed: false, tab: 'users' });
  let changes = 0;

  function show(lists: ContactLists): void {
    state.users = lists.users ?? [];
    state.system = lists.system ?? [];
    state.keyMissing = lists.keyMissing === true;
    state.loaded = true;
    state.loadFailed = false;
  }

  async function withBusy<T>(work: () => Promise<T>): Promise<T> {
    state.busy = true;
    try {
      return await work();
    } finally {
      state.busy = false;
    }
  }

  /** The local lists, synchronised first when one is missing. */
  async function load(): Promise<void> {
    const changesBefore = changes;
    try {
      const lists = await withBusy(() => contacts.list({}, { signal: screen.signal }));
      if (changesBefore === changes) {
        show(lists);
      }
    } catch (error) {
      state.loadFailed = !state.loaded && !isNoResult(error);
      report(error, 'contacts.list');
    }
  }

  /** Drops both local lists and synchronises again; the matched users are shown after it. */
  async function resync(): Promise<boolean> {
    try {
      const lists = await withBusy(() => contacts.resync({}, { signal: screen.signal }));
      changes += 1;
      show(lists);
      state.tab = 'users';
      return true;
    } catch (error) {
      report(error, 'contacts.resync');
      return false;
    }
  }

  /** Reads a vCard or CSV file the user picks and synchronises with its people. */
  async function importFile(): Promise<ImportOutcome> {
    try {
      const { imported, lists } = await withBusy(() => contacts.importFile({}, { signal: screen.signal }));
      changes += 1;
      show(lists);
      if (imported === 0) {
        return 'cancelled';
      }
      state.tab = 'users';
      return { imported };
    } catch (error) {
      report(error, 'contacts.importFile');
      return 'failed';
    }
  }

  async function uploadBackup(): Promise<boolean> {
    try {
      await contacts.uploadBackup({}, { signal: screen.signal });
      return true;
    } catch (error) {
      report(error, 'contacts.uploadBackup');
      return false;
    }
  }

  /** Deletes every list on the service and both local ones (the user has confirmed). */
  async function deleteAll(): Promise<boolean> {
    try {
      await contacts.deleteAll({}, { signal: screen.signal });
      changes += 1;
      state.users = [];
      state.system = [];
      return true;
    } catch (error) {
      report(error, 'contacts.deleteAll');
      return false;
    }
  }

  function showTab(tab: ContactsTab): void {
    state.tab = tab;
  }

  return { state, load, resync, importFile, uploadBackup, deleteAll, showTab };
}
