// The composer's modes besides writing a new message: editing one of the person's messages (the
// core remembers it until saved or cancelled) and quoting one (sent with the next message); the
// reply text; and the conversation's calls for a message's menu and its reactions.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { CoreError, isNoResult } from '@/core';
import { actions, type MenuEntry } from '@/core/message_actions';
import { showToast } from '@/components/toasts';
import type { ActedMessage } from './messageActions';
import { plainText } from './messageHtml';

export interface QuotePreview {
  messageId: number | undefined;
  author: string;
  html: string;
}

export interface ComposerModesState {
  editing: ActedMessage | null;
  quote: QuotePreview | null;
  // The quote shown while editing a message that quotes someone: it cannot be cancelled.
  quoteFromEdit: boolean;
  saving: boolean;
}

function report(error: unknown, label: string, text = 'actions.failed'): void {
  if (isNoResult(error)) {
    return;
  }
  debugLog(error instanceof Error ? error.message : error, label);
  void showToast(translate(text));
}

export function createComposerModes(screen: ScreenSignal, chatId: string) {
  const state = reactive<ComposerModesState>({ editing: null, quote: null, quoteFromEdit: false, saving: false });
  const options = () => ({ signal: screen.signal });

  async function menu(messageId: number): Promise<MenuEntry[] | null> {
    try {
      return (await actions.menu({ chatId, messageId, place: 'conversation' }, options())).entries;
    } catch (error) {
      report(error, 'actions.menu');
      return null;
    }
  }

  function quote(message: ActedMessage): void {
    state.quote = { messageId: message.messageId, author: message.author, html: message.html };
    state.quoteFromEdit = false;
  }

  function clearQuote(): void {
    if (!state.quoteFromEdit) {
      state.quote = null;
    }
  }

  /** The reply's text: "@", the author and ", " (it replaces what was typed). */
  const replyText = (message: ActedMessage): string => `@${message.author}, `;

  /** Starts editing; the message's text for the composer, or null when it cannot be edited. */
  async function startEdit(message: ActedMessage): Promise<string | null> {
    try {
      const started = await actions.startEdit({ chatId, messageId: message.messageId }, options());
      state.editing = message;
      state.quote = started.quoteAuthor === '' ? null : { messageId: undefined, author: started.quoteAuthor.replace(/^@/, ''), html: started.quoteHtml };
      state.quoteFromEdit = state.quote !== null;
      return started.text;
    } catch (error) {
      report(error, 'actions.startEdit');
      return null;
    }
  }

  function leaveEditing(): void {
    state.editing = null;
    state.quote = null;
    state.quoteFromEdit = false;
  }

  /** Saves the edit; true when it was saved and the composer returns to new messages. */
  async function saveEdit(html: string): Promise<boolean> {
    const editing = state.editing;
    if (editing === null || state.saving) {
      return false;
    }
    if (plainText(html) === '') {
      void showToast(translate('actions.composer.editEmpty'));
      return false;
    }
    state.saving = true;
    try {
      await actions.saveEdit({ chatId, messageId: editing.messageId, text: html }, options());
      leaveEditing();
      return true;
    } catch (error) {
      if (error instanceof CoreError && error.message === 'not editing') {
        leaveEditing();
      }
      report(error, 'actions.saveEdit', 'actions.composer.editFailed');
      return false;
    } finally {
      state.saving = false;
    }
  }

  /** Leaves editing (the core forgets the remembered message) or drops the quote. */
  async function cancel(): Promise<void> {
    if (state.editing !== null) {
      leaveEditing();
      await actions.cancelEdit({ chatId }, options()).catch((error: unknown) => report(error, 'actions.cancelEdit'));
      return;
    }
    state.quote = null;
  }

  /** Takes the person's reaction off a message; the message's new reactions, or null. */
  async function unreact(messageId: number, reactionId: number): Promise<unknown> {
    try {
      return (await actions.react({ chatId, messageId, reactionId, removeOwn: true }, options())).reactions;
    } catch (error) {
      report(error, 'actions.react');
      return null;
    }
  }

  return { state, menu, quote, clearQuote, replyText, startEdit, saveEdit, cancel, unreact };
}
