// What a chat menu entry does. The core lists the entries (ChatAction) for each chat; the screens
// show them with their catalogue texts and run them here. The answer tells the caller how to
// refresh what it shows: nothing, the rows as stored ("changed"), everything fetched again ("full"),
// or nothing at all because the app has left for another page ("left").
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { navigate, replace } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chats, type ChatAction, type ChatRow } from '@/core/chats';
import { confirmAction } from '@/components/dialogs';
import { showToast } from '@/components/toasts';

export type ActionName = ChatAction['action'];
export type Refresh = 'nothing' | 'changed' | 'full' | 'left';
/** What an action needs of its chat (the details screen has no list row). */
export type ActedChat = Pick<ChatRow, 'chatId' | 'eventId'>;

/** The catalogue key of a menu entry's text. */
export const actionText = (action: ActionName): string => `chats.actions.${action}`;

/** The catalogue key of the row menu's header for the chat's kind. */
export function rowMenuHeader(row: ChatRow): string {
  switch (row.kind) {
    case 'saved':
      return 'chats.menus.saved';
    case 'public':
      return 'chats.menus.public';
    case 'event':
      return 'chats.menus.event';
    default:
      return 'chats.menus.personal';
  }
}

/** The page of a chat; `part` names one of its sub-pages. */
export const chatPath = (chatId: string, part = ''): string =>
  `/chats/chat/${encodeURIComponent(chatId)}${part === '' ? '' : `/${part}`}`;

const subPages: Partial<Record<ActionName, string>> = {
  search: 'search',
  details: 'details',
  customization: 'customization',
  statistics: 'statistic',
  edit: 'edit',
  invite: 'participants',
  delete: 'delete',
};

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

async function share(row: ActedChat, screen: ScreenSignal): Promise<void> {
  const offer = await chats.share({ chatId: row.chatId }, { signal: screen.signal });
  const text = offer.text === '' ? translate('chats.share.text') : offer.text;
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title: offer.title, text, url: offer.link });
      return;
    } catch {
      // Declined or not possible here: the link is offered to copy instead.
    }
  }
  await navigator.clipboard?.writeText(offer.link);
  await showToast(translate('chats.share.copied'));
}

/** Runs one menu entry for `row`; errors are logged and leave everything as it was. */
export async function runChatAction(action: ActionName, row: ActedChat, screen: ScreenSignal): Promise<Refresh> {
  const options = { signal: screen.signal };
  const subPage = subPages[action];
  if (subPage !== undefined) {
    navigate(chatPath(row.chatId, subPage));
    return 'left';
  }
  try {
    switch (action) {
      case 'jump':
        navigate(chatPath(row.chatId));
        return 'left';
      case 'jumpToEvent':
        if (row.eventId !== undefined) {
          navigate(`/events/event/${encodeURIComponent(row.eventId)}`);
          return 'left';
        }
        return 'nothing';
      case 'markAsRead':
        await chats.markAsRead({ chatId: row.chatId }, options);
        return 'full';
      case 'addToFavorites':
      case 'removeFromFavorites':
        await chats.setFavorite({ chatId: row.chatId, favorite: action === 'addToFavorites' }, options);
        return 'changed';
      case 'mute':
      case 'unmute':
        await chats.setMuted({ chatId: row.chatId, muted: action === 'mute' }, options);
        return 'changed';
      case 'join':
        await chats.join({ chatId: row.chatId }, options);
        return 'full';
      case 'leave': {
        const yes = await confirmAction(translate('chats.leave.question'), translate('chats.leave.confirm'));
        if (!yes) {
          return 'nothing';
        }
        const { backToList } = await chats.leave({ chatId: row.chatId }, options);
        if (backToList) {
          replace('/chats');
          return 'left';
        }
        return 'full';
      }
      case 'share':
        await share(row, screen);
        return 'nothing';
      case 'makeCall': {
        const call = await chats.startCall({ chatId: row.chatId }, options);
        navigate(`/calls/call?to=${encodeURIComponent(call.to)}&crn=${encodeURIComponent(call.crn)}`);
        return 'left';
      }
      case 'scheduleCall':
        navigate('/events/event/create/schedule_call');
        return 'left';
      default:
        // Reports and coin transfers arrive with their own screens (the chat screen opens the
        // poll creation sheet itself).
        await showToast(translate('placeholder.body.notYet'));
        return 'nothing';
    }
  } catch (error) {
    report(error, `chats: ${action}`);
    return 'nothing';
  }
}

/** Shows `entries` as an action sheet under `header`; the chosen entry, or null. */
export async function chooseAction(header: string, entries: ChatAction[]): Promise<ActionName | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header,
    buttons: [
      ...entries.map((entry) => ({
        text: translate(actionText(entry.action)),
        role: entry.action === 'leave' || entry.action === 'delete' ? 'destructive' : undefined,
        data: entry.action,
        htmlAttributes: { 'data-testid': `chat-action-${entry.action}` },
      })),
      { text: translate('components.dialogs.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<ActionName>();
  return data ?? null;
}
