import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as navigation from '@/app/navigation';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import type { MessageView } from '@/core/messages';
import { createConversation, draftDelayMilliseconds, mergeMessage, textLeftAfterSending } from './conversation.state';
import { conversation, message } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const toasts: string[] = [];
vi.mock('@/components/toasts', () => ({ showToast: async (text: string) => void toasts.push(text) }));

const ids = (list: MessageView[]) => list.map((shown) => shown.localId ?? shown.messageId);
const refused = (text: string) => () => Promise.reject(new CoreError(-32000, text));

describe('merging a message into the conversation', () => {
  const sending = message(0, { localId: 'l1', state: 'sending', isOwn: true });

  it.each([
    ['a new message is appended', [message(1)], message(2), [1, 2]],
    ['a changed message replaces the listed one in place', [message(1), message(2)], message(1, { html: 'edited' }), [1, 2]],
    ['the outbox message is replaced by the sent one', [message(1), sending], message(5, { localId: 'l1' }), [1, 'l1']],
    [
      'the channel delivered it first: one message stays, at the first place',
      [message(1), sending, message(5)],
      message(5, { localId: 'l1' }),
      [1, 'l1'],
    ],
    ['a hidden message is removed', [message(1), message(2)], message(2, { kind: 'hidden' }), [1]],
    ['two outbox messages without ids stay apart', [sending], message(0, { localId: 'l2', state: 'sending' }), ['l1', 'l2']],
  ] as const)('%s', (_case, list, incoming, expected) => {
    expect(ids(mergeMessage([...list], incoming))).toEqual(expected);
  });
});

describe('the composer text left after a send', () => {
  it.each([
    ['nothing was typed meanwhile', 'hello', 'hello', ''],
    ['typing went on after the sent text', 'hello wor', 'hello', ' wor'],
    ['the text was changed otherwise', 'helo', 'hello', 'helo'],
  ])('%s', (_case, current, sent, left) => {
    expect(textLeftAfterSending(current, sent)).toBe(left);
  });
});

describe('conversation', () => {
  let replaced: string[];

  beforeEach(() => {
    fakeCore.reset();
    toasts.length = 0;
    replaced = [];
    vi.spyOn(navigation, 'replace').mockImplementation((path) => void replaced.push(path));
    fakeCore.answers.set('messages.open', () => conversation([message(1), message(2)], { draft: 'draft text' }));
    fakeCore.answers.set('messages.markRead', () => ({}));
    fakeCore.answers.set('messages.saveDraft', () => ({}));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function opened(hooks = {}) {
    const model = createConversation({ signal: new AbortController().signal }, '7', hooks);
    await model.open('none', '2');
    return model;
  }

  it('opens with the history, the draft and the address hash', async () => {
    const model = await opened();
    expect(fakeCore.callsOf('messages.open')[0]?.params).toEqual({ chatId: '7', reload: 'none', hash: '2' });
    expect(ids(model.state.messages)).toEqual([1, 2]);
    expect(model.state.draft).toBe('draft text');
  });

  it('clears the busy state on every path: sent, refused, failed', async () => {
    const model = await opened();
    const outcomes: string[] = [];
    for (const answer of [
      () => message(3, { isOwn: true }),
      refused('service unavailable'),
      refused('no chat key'),
      () => message(0, { localId: 'l9', state: 'failed', isOwn: true }),
    ]) {
      fakeCore.answers.set('messages.send', answer);
      const sent = model.send('<b>hi</b>');
      expect(model.state.sending).toBe(true);
      outcomes.push(await sent);
      expect(model.state.sending).toBe(false);
    }
    // A refusal keeps the text in the composer; a message the outbox holds (even failed) clears it.
    expect(outcomes).toEqual(['sent', 'kept', 'kept', 'sent']);
    expect(ids(model.state.messages)).toEqual([1, 2, 3, 'l9']);
    expect(model.state.canSend).toBe('noKey');
    expect(toasts).toEqual(['The message could not be sent.', 'Not sent: this device does not hold the key of this secure chat.']);
  });

  it('sends nothing for a blank text and says so', async () => {
    const model = await opened();
    expect(await model.send(' &nbsp; <br>')).toBe('empty');
    expect(fakeCore.callsOf('messages.send')).toEqual([]);
    expect(toasts).toEqual(['Your message cannot be empty']);
    expect(model.state.sending).toBe(false);
  });

  it('ignores a second send while one is running', async () => {
    const model = await opened();
    let release: () => void = () => {};
    fakeCore.answers.set('messages.send', () => new Promise((resolve) => (release = () => resolve(message(3)))));
    const first = model.send('one');
    expect(await model.send('two')).toBe('kept');
    release();
    await first;
    expect(fakeCore.callsOf('messages.send')).toHaveLength(1);
  });

  it('retries a failed message and shows it failed again when the retry fails', async () => {
    const model = await opened();
    const failed = message(0, { localId: 'l1', state: 'failed', isOwn: true });
    model.onChanged({ type: 'messages.changed', chatId: '7', message: failed });
    fakeCore.answers.set('messages.retry', () => message(8, { localId: 'l1', isOwn: true }));
    await model.retry(failed);
    expect(fakeCore.callsOf('messages.retry')[0]?.params).toEqual({ chatId: '7', localId: 'l1' });
    expect(model.state.messages.at(-1)).toMatchObject({ messageId: 8, state: 'sent' });

    model.onChanged({ type: 'messages.changed', chatId: '7', message: failed });
    fakeCore.answers.set('messages.retry', refused('offline'));
    await model.retry(failed);
    expect(model.state.messages.filter((shown) => shown.localId === 'l1').map((shown) => shown.state)).toEqual(['failed']);

    fakeCore.answers.set('messages.discard', () => ({}));
    await model.discard(failed);
    expect(ids(model.state.messages)).toEqual([1, 2]);
  });

  it('acts only on updates that name this chat', async () => {
    const chatChanged = vi.fn();
    const model = await opened({ chatChanged });
    model.onChanged({ type: 'messages.changed', chatId: '8', message: message(9, { chatId: '8' }) });
    model.onChanged({ type: 'messages.changed', chatId: '7', message: message(9, { chatId: '8' }) });
    model.onChatDeleted({ type: 'messages.chatDeleted', chatId: '8' });
    model.onChatChanged({ type: 'messages.chatChanged', chatId: '8' });
    expect(ids(model.state.messages)).toEqual([1, 2]);
    expect(replaced).toEqual([]);
    expect(chatChanged).not.toHaveBeenCalled();

    model.onChanged({ type: 'messages.changed', chatId: '7', message: message(9) });
    model.onChatChanged({ type: 'messages.chatChanged', chatId: '7' });
    model.onChatDeleted({ type: 'messages.chatDeleted', chatId: '7' });
    expect(ids(model.state.messages)).toEqual([1, 2, 9]);
    expect(chatChanged).toHaveBeenCalledTimes(1);
    expect(replaced).toEqual(['/chats']);
  });

  it('hands the last visible message to the core on each change of the visible range', async () => {
    const model = await opened();
    model.visibleUpTo(message(2));
    model.visibleUpTo(message(2));
    model.visibleUpTo(message(1));
    model.visibleUpTo(message(0, { localId: 'l1', state: 'sending' }));
    model.visibleUpTo(undefined);
    expect(fakeCore.callsOf('messages.markRead').map((call) => call.params)).toEqual([
      { chatId: '7', messageId: 2 },
      { chatId: '7', messageId: 1 },
    ]);
  });

  it('sends no read marks for a chat the user is not a member of', async () => {
    fakeCore.answers.set('messages.open', () => conversation([message(1)], { canSend: 'notMember' }));
    const model = await opened();
    model.visibleUpTo(message(1));
    expect(fakeCore.callsOf('messages.markRead')).toEqual([]);
  });

  it('saves the draft once typing pauses, and at once when the conversation closes', async () => {
    vi.useFakeTimers();
    fakeCore.answers.set('messages.close', () => ({}));
    const model = await opened();
    model.saveDraft('h');
    model.saveDraft('hello');
    await vi.advanceTimersByTimeAsync(draftDelayMilliseconds);
    model.saveDraft('hello again');
    await model.close();
    expect(fakeCore.callsOf('messages.saveDraft').map((call) => call.params.text)).toEqual(['hello', 'hello again']);
    expect(fakeCore.callsOf('messages.close')).toHaveLength(1);
  });

  it('shows the failure and nothing else when the history cannot be loaded', async () => {
    fakeCore.answers.set('messages.open', refused('offline'));
    const model = await opened();
    expect([model.state.loaded, model.state.failed, model.state.messages]).toEqual([true, true, []]);
  });

  it('opens on entering and closes on leaving, with the listeners only while entered', async () => {
    fakeCore.answers.set('messages.close', () => ({}));
    const lifecycle = createScreenLifecycle();
    const model = createConversation(lifecycle, '7');
    lifecycle.whileEntered(() => {
      void model.open('none');
      return () => void model.close();
    });
    lifecycle.listen('messages.changed', model.onChanged);
    lifecycle.enter();
    await vi.waitFor(() => expect(model.state.loaded).toBe(true));
    expect(fakeCore.listeners('messages.changed')).toBe(1);
    lifecycle.leave();
    expect(fakeCore.listeners('messages.changed')).toBe(0);
    await vi.waitFor(() => expect(fakeCore.callsOf('messages.close')).toHaveLength(1));
  });
});
