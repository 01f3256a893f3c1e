// The menu of a blocked user's row, shared by the list and its search: unblock, or their profile.
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import type { BlockedUser } from '@/core/contacts';
import { showToast } from '@/components/toasts';
import { profilePath } from './contactActions';
import { chooseEntry } from './sheet';

export async function openBlockedMenu(user: BlockedUser, unblock: (user: BlockedUser) => Promise<boolean>): Promise<void> {
  const choice = await chooseEntry(translate('contacts.menus.blockedUser'), [
    { name: 'unblock', text: 'contacts.actions.unblock' },
    { name: 'viewProfile', text: 'contacts.actions.viewProfile' },
  ]);
  if (choice === 'unblock') {
    await showToast(translate((await unblock(user)) ? 'contacts.blocked.unblocked' : 'contacts.list.failed'));
  } else if (choice === 'viewProfile') {
    navigate(profilePath(user.username));
  }
}
