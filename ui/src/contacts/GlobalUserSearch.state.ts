// The global user search's state: users.globalSearch half a second after the last change of the
// text, and adding a found user to the contacts with the outcome to tell.
import type { ScreenSignal } from '@/app/screenLifecycle';
import { contacts, users, type FoundUser } from '@/core/contacts';
import { report, type AddOutcome } from './contactActions';
import { createDebouncedSearch } from './debouncedSearch';

export function createGlobalUserSearch(screen: ScreenSignal) {
  const search = createDebouncedSearch<FoundUser>('users.globalSearch', async (text) => {
    const found = await users.globalSearch({ text }, { signal: screen.signal });
    return found.users;
  });

  /** Adds the user to the local lists; null when the call failed (nothing changed). */
  async function add(user: FoundUser): Promise<AddOutcome | null> {
    try {
      const { outcome } = await contacts.add({ username: user.username }, { signal: screen.signal });
      if (outcome === 'added' || outcome === 'already') {
        const shown = search.state.results.find((result) => result.username === user.username);
        if (shown) {
          shown.inContacts = true;
        }
      }
      return outcome;
    } catch (error) {
      report(error, 'contacts.add');
      return null;
    }
  }

  return { ...search, add };
}
