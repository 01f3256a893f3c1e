// What the profile screen shows for a user: the full name, the links of the personal information,
// and the entries of the page and of its menu.
import type { UserProfileView } from '@/core/contacts';

export type ProfileAction = 'makeCall' | 'startChat' | 'share' | 'specialist' | 'report' | 'block' | 'unblock' | 'addToContacts';

export interface ProfileEntry {
  action: ProfileAction;
  /** Catalogue keys of the entry's title and, on the page, its description. */
  title: string;
  text?: string;
}

/** The non-blank parts of the first, third and last name; the user name when all are blank. */
export function fullName(view: Pick<UserProfileView, 'firstName' | 'lastName' | 'thirdName' | 'username'>): string {
  const parts = [view.firstName, view.thirdName, view.lastName].map((part) => part.trim()).filter((part) => part !== '');
  return parts.length > 0 ? parts.join(' ') : view.username;
}

/** `link` when it is of the expected scheme, else '' (shown as plain text then). */
export const linkOf = (link: string, scheme: 'mailto:' | 'tel:'): string => (link.toLowerCase().startsWith(scheme) ? link : '');

const entry = (action: ProfileAction, title: string, text?: string): ProfileEntry => ({ action, title, text });

const blockEntry = (view: UserProfileView, where: 'page' | 'menu'): ProfileEntry =>
  view.blocked
    ? entry('unblock', 'contacts.user.unblock', where === 'page' ? 'contacts.user.unblockText' : undefined)
    : entry('block', 'contacts.user.block', where === 'page' ? 'contacts.user.blockText' : undefined);

/** The entries of the profile page (`page`) or of its menu (`menu`), in their order. */
export function profileEntries(view: UserProfileView, where: 'page' | 'menu'): ProfileEntry[] {
  const share = entry('share', 'contacts.user.share');
  if (view.self) {
    return [share];
  }
  const add = view.inContacts ? [] : [entry('addToContacts', 'contacts.user.addToContacts')];
  if (where === 'menu') {
    return [
      entry('makeCall', 'contacts.actions.makeCall'),
      entry('startChat', 'contacts.actions.startChat'),
      share,
      entry('report', 'contacts.user.report'),
      blockEntry(view, 'menu'),
      ...add,
    ];
  }
  return [
    ...add,
    share,
    ...(view.isSpecialist ? [entry('specialist', 'contacts.user.specialist', 'contacts.user.specialistText')] : []),
    entry('report', 'contacts.user.report', 'contacts.user.reportText'),
    blockEntry(view, 'page'),
  ];
}
