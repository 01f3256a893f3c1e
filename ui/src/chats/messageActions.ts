// What a message's menu entry does. The core lists the entries (MenuEntry) for each message; the
// conversation and the search screen show them with their catalogue texts and run them here. The
// steps that belong to the page (the composer's modes, the sheets) are the caller's hooks.
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { defineCustomElement as defineAlert } from '@ionic/core/components/ion-alert.js';
import { actionSheetController, alertController } from '@ionic/core/components';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { CoreError, isNoResult } from '@/core';
import { actions, type MenuEntry, type Reaction } from '@/core/message_actions';
import { confirmAction } from '@/components/dialogs';
import { showToast } from '@/components/toasts';
import { deletePollConfirmed } from '@/polls/pollActions';
import { openPollSheet } from '@/polls/pollSheets';

export type MessageActionName = MenuEntry['action'];

/** What an action needs of the message it acts on (a conversation bubble or a search result). */
export interface ActedMessage {
  messageId: number;
  chatId: string;
  author: string;
  html: string;
  /** The poll of a poll message (a `PollView`), for the poll entries of its menu. */
  poll?: unknown;
}

const pollIdOf = (message: ActedMessage): string | null => {
  const poll = message.poll as { pollId?: unknown } | null | undefined;
  return typeof poll?.pollId === 'string' ? poll.pollId : null;
};

/** The page's part of the actions: the composer's modes and the sheets. */
export interface MessageActionHooks {
  quote?: (message: ActedMessage) => void;
  reply?: (message: ActedMessage) => void;
  edit?: (message: ActedMessage) => void | Promise<void>;
  history?: (message: ActedMessage) => void;
  tags?: (message: ActedMessage) => void;
  forward?: (message: ActedMessage) => void;
  reactions?: (message: ActedMessage, reactions: unknown) => void;
  deleted?: (message: ActedMessage) => void;
  bookmarked?: (message: ActedMessage, on: boolean) => void;
}

/** The catalogue key of a menu entry's text. */
export const entryText = (action: MessageActionName): string => `actions.entries.${action}`;

export const messagePath = (chatId: string, messageId: number): string =>
  `/chats/chat/${encodeURIComponent(chatId)}#${messageId}`;

function report(error: unknown, label: string): void {
  if (isNoResult(error)) {
    return;
  }
  debugLog(error instanceof Error ? error.message : error, label);
  void showToast(translate('actions.failed'));
}

/** Shows a message's menu; the chosen entry, or null. */
export async function chooseMessageAction(entries: MenuEntry[]): Promise<MessageActionName | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header: translate('actions.menu.header'),
    buttons: entries.map((entry) => ({
      text: translate(entryText(entry.action)),
      role: entry.action === 'cancel' ? 'cancel' : entry.action === 'delete' || entry.action === 'deletePoll' ? 'destructive' : undefined,
      data: entry.action,
      htmlAttributes: { 'data-testid': `message-action-${entry.action}` },
    })),
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<MessageActionName>();
  return data ?? null;
}

/** The reaction catalogue (fetched each time) as a sheet; the chosen reaction, or null. */
export async function chooseReaction(screen: ScreenSignal): Promise<Reaction | null> {
  const { reactions } = await actions.reactionCatalogue({}, { signal: screen.signal });
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header: translate('actions.reactions.header'),
    buttons: [
      ...reactions.map((reaction) => ({
        text: `${reaction.emoji} ${reaction.name}`,
        data: reaction,
        htmlAttributes: { 'data-testid': `reaction-${reaction.reactionId}` },
      })),
      { text: translate('actions.entries.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<Reaction>();
  return data ?? null;
}

/** Puts the message's text (as stored, HTML) on the clipboard; a failure is logged and raised. */
export async function copyMessage(message: ActedMessage): Promise<void> {
  try {
    await navigator.clipboard.writeText(message.html);
    await showToast(translate('actions.copy.done'));
  } catch (error) {
    console.error('Failed to copy!');
    void showToast(translate('actions.copy.failed'));
    throw error;
  }
}

async function shareMessage(message: ActedMessage, screen: ScreenSignal): Promise<void> {
  const { url } = await actions.shareLink({ chatId: message.chatId, messageId: message.messageId }, { signal: screen.signal });
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title: translate('actions.share.title'), text: translate('actions.share.text'), url });
      return;
    } catch {
      // Declined or not possible here: the link is offered to copy instead.
    }
  }
  defineAlert();
  const alert = await alertController.create({
    header: translate('actions.share.dialogTitle'),
    inputs: [{ type: 'text', value: url, attributes: { readonly: true, 'aria-label': translate('actions.share.dialogTitle') } }],
    buttons: [
      { text: translate('actions.entries.cancel'), role: 'cancel' },
      { text: translate('actions.share.copy'), role: 'confirm' },
    ],
  });
  await alert.present();
  const { role } = await alert.onDidDismiss();
  if (role === 'confirm') {
    await navigator.clipboard?.writeText(url);
    await showToast(translate('actions.share.copied'));
  }
}

/**
 * Deletes the message after the confirmation dialog, from the menu and from a swipe alike (a
 * one-gesture delete would be too easy to make by accident). True once deleted.
 */
export async function deleteMessage(message: ActedMessage, screen: ScreenSignal): Promise<boolean> {
  if (!(await confirmAction(translate('actions.delete.question'), translate('actions.delete.confirm')))) {
    return false;
  }
  await actions.delete({ chatId: message.chatId, messageId: message.messageId }, { signal: screen.signal });
  return true;
}

/** Runs one menu entry for `message`; errors are reported and leave everything as it was. */
export async function runMessageAction(
  action: MessageActionName,
  message: ActedMessage,
  screen: ScreenSignal,
  hooks: MessageActionHooks,
): Promise<void> {
  const options = { signal: screen.signal };
  const ids = { chatId: message.chatId, messageId: message.messageId };
  try {
    switch (action) {
      case 'cancel':
        return;
      case 'copy':
        await copyMessage(message);
        return;
      case 'quote':
        hooks.quote?.(message);
        return;
      case 'reply':
        hooks.reply?.(message);
        return;
      case 'edit':
        await hooks.edit?.(message);
        return;
      case 'history':
        hooks.history?.(message);
        return;
      case 'tags':
        hooks.tags?.(message);
        return;
      case 'forward':
        hooks.forward?.(message);
        return;
      case 'jump':
        navigate(messagePath(message.chatId, message.messageId));
        return;
      case 'share':
        await shareMessage(message, screen);
        return;
      case 'reactions': {
        const chosen = await chooseReaction(screen);
        if (chosen) {
          const { reactions } = await actions.react({ ...ids, reactionId: chosen.reactionId, removeOwn: false }, options);
          hooks.reactions?.(message, reactions);
        }
        return;
      }
      case 'addBookmark':
      case 'removeBookmark': {
        const { isBookmarked } = await actions.bookmark({ ...ids, on: action === 'addBookmark' }, options);
        hooks.bookmarked?.(message, isBookmarked);
        return;
      }
      case 'delete':
        if (await deleteMessage(message, screen)) {
          hooks.deleted?.(message);
        }
        return;
      case 'saveMedia': {
        const { saved } = await actions.saveMedia(ids, options);
        await showToast(saved > 0 ? translate('actions.saved.count', { count: saved }) : translate('actions.saved.none'));
        return;
      }
      case 'deletePoll': {
        const pollId = pollIdOf(message);
        if (pollId !== null) {
          await deletePollConfirmed(message.chatId, pollId, message.messageId, options.signal);
        }
        return;
      }
      case 'editPollOptions':
      case 'pollResults': {
        const pollId = pollIdOf(message);
        if (pollId !== null) {
          openPollSheet(pollId, action === 'pollResults' ? 'results' : 'options');
        }
        return;
      }
      default:
        // Reports arrive with their own screen.
        await showToast(translate('placeholder.body.notYet'));
        return;
    }
  } catch (error) {
    if (error instanceof CoreError && error.message === 'no save dialog') {
      void showToast(translate('actions.saved.noDialog'));
      return;
    }
    report(error, `actions: ${action}`);
  }
}
