// The open conversation's state over the core's messages.* methods: the history the core answers
// (decrypted, with its divider and opening position), the messages the core publishes while the
// page is shown, the send step with its busy flag, the outbox's retry and discard, read marks and
// the draft. Only updates naming this chat are applied; the core decides everything else.
import { markRaw, reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { replace } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { CoreError, isNoResult } from '@/core';
import { chats } from '@/core/chats';
import {
  messages,
  type Conversation,
  type MessagesChangedUpdate,
  type MessagesChatChangedUpdate,
  type MessagesChatDeletedUpdate,
  type MessageView,
} from '@/core/messages';
import { showToast } from '@/components/toasts';
import { plainText } from './messageHtml';

export const draftDelayMilliseconds = 700;

export interface ConversationState {
  loaded: boolean;
  /** The history could not be loaded. */
  failed: boolean;
  messages: MessageView[];
  unread: number;
  dividerBeforeId: number | null;
  openAt: number | null;
  canSend: Conversation['canSend'];
  isSecure: boolean;
  /** The chat's local background: an image link or a colour (empty: none). */
  background: string;
  draft: string;
  sending: boolean;
  joining: boolean;
}

/** The list with one message's reaction summaries replaced (as the service answered a change). */
export function withReactions(list: MessageView[], messageId: number, reactions: unknown): MessageView[] {
  return list.map((message) => (message.messageId === messageId && message.localId === undefined ? { ...message, reactions } : message));
}

/** The composer's files that go with a message: attachment ids, or the recorded voice file. */
export interface SentFiles {
  attachments?: string[];
  voiceId?: string;
}

/** How a send ended, for the composer: clear its text, or keep it for another try. */
export type SendOutcome = 'sent' | 'empty' | 'kept';

/** The identity of a drawn message: its local id while the outbox holds it, else its id. */
export const messageKey = (message: MessageView): string =>
  message.localId !== undefined && message.localId !== '' ? `local:${message.localId}` : `id:${message.messageId}`;

/**
 * `list` with `message` merged in: it replaces the entries it names (its local id, or its id once
 * the service gave one: the channel may have delivered it first) at the first one's place, or is
 * appended. A hidden message is removed.
 */
export function mergeMessage(list: MessageView[], message: MessageView): MessageView[] {
  const named = (shown: MessageView) =>
    (message.localId !== undefined && message.localId !== '' && shown.localId === message.localId) ||
    (message.messageId > 0 && shown.messageId === message.messageId);
  const first = list.findIndex(named);
  const rest = list.filter((shown) => !named(shown));
  if (message.kind === 'hidden') {
    return rest;
  }
  // Messages are replaced whole, never changed in place: Vue need not watch inside them.
  const drawn = markRaw(message);
  if (first === -1) {
    return [...rest, drawn];
  }
  return [...rest.slice(0, first), drawn, ...rest.slice(first)];
}

/**
 * The composer's text once `sent` went: empty, or what was typed after it while it was being sent.
 * A text changed in any other way meanwhile stays whole.
 */
export function textLeftAfterSending(current: string, sent: string): string {
  return current.startsWith(sent) ? current.slice(sent.length) : current;
}

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

const failureText: Record<string, string> = {
  empty: 'chats.composer.empty',
  'attachment not ready': 'attachments.composer.notReady',
  'voice upload failed': 'attachments.voice.uploadFailed',
  'no chat key': 'chats.composer.noKey',
  'not a member': 'chats.composer.notMember',
};

export interface ConversationHooks {
  /** The chat's record or participants changed (an action in it): the header reloads. */
  chatChanged?: () => void;
  /** A message arrived while the list is at its end. */
  arrived?: (message: MessageView) => void;
}

export function createConversation(screen: ScreenSignal, chatId: string, hooks: ConversationHooks = {}) {
  const state = reactive<ConversationState>({
    loaded: false,
    failed: false,
    messages: [],
    unread: 0,
    dividerBeforeId: null,
    openAt: null,
    canSend: 'yes',
    isSecure: false,
    background: '',
    draft: '',
    sending: false,
    joining: false,
  });
  let lastMarked = 0;
  let draftTimer: ReturnType<typeof setTimeout> | undefined;
  let pendingDraft: string | null = null;
  let opens = 0;

  /** Loads the conversation; the address hash names a message to open at. */
  async function open(reload: 'none' | 'full', hash?: string): Promise<void> {
    const open = ++opens;
    try {
      const answer = await messages.open({ chatId, reload, ...(hash ? { hash } : {}) }, { signal: screen.signal });
      if (open !== opens) {
        return;
      }
      state.messages = answer.messages.filter((message) => message.kind !== 'hidden').map((message) => markRaw(message));
      state.unread = answer.unread;
      state.dividerBeforeId = answer.dividerBeforeId;
      state.openAt = answer.openAt;
      state.canSend = answer.canSend;
      state.isSecure = answer.isSecure;
      state.background = answer.background;
      state.draft = answer.draft;
      state.failed = false;
      state.loaded = true;
      lastMarked = 0;
    } catch (error) {
      if (!isNoResult(error)) {
        state.failed = true;
        state.loaded = true;
      }
      report(error, 'messages.open');
    }
  }

  /** Ends the conversation in the core (its channel, key and read marks). */
  async function close(): Promise<void> {
    flushDraft();
    lastMarked = 0;
    try {
      await messages.close({ chatId });
    } catch (error) {
      report(error, 'messages.close');
    }
  }

  function onChanged(update: MessagesChangedUpdate): void {
    if (update.chatId !== chatId || update.message.chatId !== chatId) {
      return;
    }
    const known = state.messages.some((shown) => messageKey(shown) === messageKey(update.message));
    state.messages = mergeMessage(state.messages, update.message);
    if (!known) {
      hooks.arrived?.(update.message);
    }
  }

  function onChatDeleted(update: MessagesChatDeletedUpdate): void {
    if (update.chatId === chatId) {
      replace('/chats');
    }
  }

  function onChatChanged(update: MessagesChatChangedUpdate): void {
    if (update.chatId === chatId) {
      hooks.chatChanged?.();
    }
  }

  /**
   * Sends the composer's text with its attachments (their ids) or its voice file. The busy flag is
   * cleared however the step ends. A message the outbox took (sent, or kept as failed with a retry)
   * clears the composer; a refusal keeps it.
   */
  async function send(html: string, quoteId?: number, files: SentFiles = {}): Promise<SendOutcome> {
    if (state.sending) {
      return 'kept';
    }
    const attachments = files.attachments ?? [];
    if (plainText(html) === '' && attachments.length === 0 && !files.voiceId) {
      void showToast(translate('chats.composer.empty'));
      return 'empty';
    }
    state.sending = true;
    try {
      const message = await messages.send(
        {
          chatId,
          text: html,
          ...(quoteId === undefined ? {} : { quoteId }),
          ...(attachments.length > 0 ? { attachments } : {}),
          ...(files.voiceId ? { voiceId: files.voiceId } : {}),
        },
        { signal: screen.signal },
      );
      state.messages = mergeMessage(state.messages, message);
      cancelDraft();
      return 'sent';
    } catch (error) {
      if (isNoResult(error)) {
        return 'kept';
      }
      report(error, 'messages.send');
      const known = error instanceof CoreError ? failureText[error.message] : undefined;
      if (error instanceof CoreError && error.message === 'empty') {
        void showToast(translate('chats.composer.empty'));
        return 'empty';
      }
      if (error instanceof CoreError && error.message === 'no chat key') {
        state.canSend = 'noKey';
      }
      void showToast(translate(known ?? 'chats.composer.failed'));
      return 'kept';
    } finally {
      state.sending = false;
    }
  }

  async function retry(message: MessageView): Promise<void> {
    if (message.localId === undefined) {
      return;
    }
    try {
      state.messages = mergeMessage(state.messages, { ...message, state: 'sending' });
      const answer = await messages.retry({ chatId, localId: message.localId }, { signal: screen.signal });
      state.messages = mergeMessage(state.messages, answer);
    } catch (error) {
      report(error, 'messages.retry');
      state.messages = mergeMessage(state.messages, { ...message, state: 'failed' });
    }
  }

  async function discard(message: MessageView): Promise<void> {
    if (message.localId === undefined) {
      return;
    }
    try {
      await messages.discard({ chatId, localId: message.localId }, { signal: screen.signal });
      state.messages = state.messages.filter((shown) => shown.localId !== message.localId);
    } catch (error) {
      report(error, 'messages.discard');
    }
  }

  /** The last visible message: handed to the core, which debounces and keeps read marks rising. */
  function visibleUpTo(message: MessageView | undefined): void {
    if (!message || message.messageId <= 0 || message.messageId === lastMarked || state.canSend === 'notMember') {
      return;
    }
    lastMarked = message.messageId;
    messages.markRead({ chatId, messageId: message.messageId }, { signal: screen.signal }).catch((error: unknown) => report(error, 'messages.markRead'));
  }

  function saveDraft(text: string): void {
    pendingDraft = text;
    clearTimeout(draftTimer);
    draftTimer = setTimeout(flushDraft, draftDelayMilliseconds);
  }

  function flushDraft(): void {
    clearTimeout(draftTimer);
    if (pendingDraft === null) {
      return;
    }
    const text = plainText(pendingDraft) === '' ? '' : pendingDraft;
    pendingDraft = null;
    messages.saveDraft({ chatId, text }).catch((error: unknown) => report(error, 'messages.saveDraft'));
  }

  function cancelDraft(): void {
    clearTimeout(draftTimer);
    pendingDraft = null;
    messages.saveDraft({ chatId, text: '' }).catch((error: unknown) => report(error, 'messages.saveDraft'));
  }

  /** "Join the chat": joins, then loads the conversation again. */
  async function join(): Promise<void> {
    state.joining = true;
    try {
      await chats.join({ chatId }, { signal: screen.signal });
      await open('full');
      hooks.chatChanged?.();
    } catch (error) {
      report(error, 'chats.join');
    } finally {
      state.joining = false;
    }
  }

  return { state, open, close, onChanged, onChatDeleted, onChatChanged, send, retry, discard, visibleUpTo, saveDraft, flushDraft, join };
}

export type ConversationModel = ReturnType<typeof createConversation>;
