// What the contact and user menus do beyond their own screen: open a profile, start a chat, start
// a call, share a profile link, and the notice that tells how adding a contact went.
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import { root } from '@/app/rootScreen';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chats } from '@/core/chats';
import type { ContactsAddResult } from '@/core/contacts';
import { showToast } from '@/components/toasts';

export type AddOutcome = ContactsAddResult['outcome'];

/** Logs a failed call unless it only ended with the page. */
export function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

export const isSelf = (username: string): boolean => root.username !== null && root.username === username;

/** A user's profile page; one's own profile is the account screen. */
export const profilePath = (username: string): string =>
  isSelf(username) ? '/account' : `/user/${encodeURIComponent(username)}`;

/** Creates (or finds) the direct chat with the user and opens it; false when that failed. */
export async function startChat(username: string, screen: ScreenSignal): Promise<boolean> {
  try {
    const { chatId } = await chats.createDirect({ username }, { signal: screen.signal });
    navigate(`/chats/chat/${encodeURIComponent(chatId)}`);
    return true;
  } catch (error) {
    report(error, 'chats.createDirect');
    return false;
  }
}

/** A fresh room name for a call started from a contact or a profile. */
export const newRoomName = (): string => crypto.randomUUID();

/** Opens the call screen calling the user in a new room. */
export function makeCall(username: string): void {
  navigate(`/calls/call?to=${encodeURIComponent(username)}&crn=${encodeURIComponent(newRoomName())}`);
}

/** The catalogue keys of the notice after adding a user to the contacts. */
export function addOutcomeText(outcome: AddOutcome): { header: string; message: string } {
  return {
    header: `contacts.addition.${outcome}.title`,
    message: `contacts.addition.${outcome}.text`,
  };
}

/** Offers the profile link to the system's share sheet, or copies it where there is none. */
export async function shareProfile(link: string): Promise<void> {
  const title = translate('contacts.user.shareTitle');
  const text = translate('contacts.user.shareText');
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title, text, url: link });
      return;
    } catch {
      // Declined or not possible here: the link is offered to copy instead.
    }
  }
  await navigator.clipboard?.writeText(link);
  await showToast(translate('contacts.user.copied'));
}
