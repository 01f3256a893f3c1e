// The menus of a contact row, shared by the contacts list and the contact search: a matched user
// (their profile, a chat, a call; only the profile for oneself) and a system contact.
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import type { ContactEntry } from '@/core/contacts';
import { isSelf, makeCall, profilePath, startChat } from './contactActions';
import { chooseEntry, type SheetEntry } from './sheet';

type UserAction = 'viewProfile' | 'startChat' | 'makeCall';

/** The matched user's menu entries. */
export function userMenu(username: string): SheetEntry<UserAction>[] {
  const entries: SheetEntry<UserAction>[] = [{ name: 'viewProfile', text: 'contacts.actions.viewProfile' }];
  if (!isSelf(username)) {
    entries.push({ name: 'startChat', text: 'contacts.actions.startChat' }, { name: 'makeCall', text: 'contacts.actions.makeCall' });
  }
  return entries;
}

export async function openContactMenu(entry: ContactEntry, screen: ScreenSignal): Promise<void> {
  const username = entry.username;
  if (username === undefined || username === '') {
    // "Send an invite" does nothing on the desktop: there is no message or address book to send from.
    await chooseEntry(translate('contacts.menus.system'), [{ name: 'sendInvite', text: 'contacts.actions.sendInvite' }]);
    return;
  }
  switch (await chooseEntry(translate('contacts.menus.user'), userMenu(username))) {
    case 'viewProfile':
      navigate(profilePath(username));
      break;
    case 'startChat':
      await startChat(username, screen);
      break;
    case 'makeCall':
      makeCall(username);
      break;
    default:
      break;
  }
}
