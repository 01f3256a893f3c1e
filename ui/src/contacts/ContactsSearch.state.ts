// The contact search's state over contacts.search: the local lists filtered by the typed text as
// it is typed (the filter runs in the core over the stored lists, so nothing waits). Only the
// answer to the latest text is shown; an empty text shows nothing.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { contacts, type ContactEntry } from '@/core/contacts';
import { report } from './contactActions';

export interface ContactsSearchState {
  term: string;
  searched: boolean;
  users: ContactEntry[];
  system: ContactEntry[];
}

export function createContactsSearch(screen: ScreenSignal) {
  const state = reactive<ContactsSearchState>({ term: '', searched: false, users: [], system: [] });
  let searches = 0;

  async function input(term: string): Promise<void> {
    const search = ++searches;
    state.term = term;
    if (term === '') {
      state.users = [];
      state.system = [];
      state.searched = false;
      return;
    }
    try {
      const found = await contacts.search({ text: term }, { signal: screen.signal });
      if (search === searches) {
        state.users = found.users;
        state.system = found.system;
        state.searched = true;
      }
    } catch (error) {
      report(error, 'contacts.search');
    }
  }

  return { state, input };
}
