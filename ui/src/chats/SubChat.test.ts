// The conversation as mounted: the virtual list keeps the page small however long the history,
// peer HTML is drawn inert, the composer's send button never stays busy, and the states that
// replace the composer.
import { IonicVue } from '@ionic/vue';
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import * as navigation from '@/app/navigation';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import type { Conversation } from '@/core/messages';
import SubChat from './SubChat.vue';
import { chatRow, conversation, message } from './testRows.testing';
import { fakeAttachments } from '@/attachments/attachmentsFake.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
vi.mock('@/components/toasts', () => ({ showToast: async () => {} }));

async function mountConversation(answer: Conversation) {
  fakeCore.answers.set('messages.open', () => answer);
  fakeCore.answers.set('messages.close', () => ({}));
  fakeCore.answers.set('messages.markRead', () => ({}));
  fakeCore.answers.set('messages.saveDraft', () => ({}));
  fakeCore.answers.set('contentCheck.check', ({ id, text }) => ({ id, verdict: /idiot/i.test(text) ? ('deny' as const) : ('allow' as const) }));
  const lifecycle = createScreenLifecycle();
  const wrapper = mount(SubChat, {
    props: { lifecycle, chatId: '7' },
    global: { plugins: [IonicVue, createAppI18n()] },
    attachTo: document.body,
  });
  lifecycle.enter();
  await flushPromises();
  return { wrapper, lifecycle };
}

// The page has no layout here: every element is given the size of a small window, so the virtual
// list has a viewport to fill.
const sizes = { offsetWidth: 800, offsetHeight: 600, clientHeight: 600, clientWidth: 800 };

// Each view is unmounted after its test, so its timers end with it.
enableAutoUnmount(afterEach);

describe('conversation view', () => {
  beforeEach(() => {
    fakeCore.reset();
    for (const [name, value] of Object.entries(sizes)) {
      vi.spyOn(HTMLElement.prototype, name as keyof typeof sizes, 'get').mockReturnValue(value);
    }
    // Scrolling moves the list's offset and tells its listeners, as a browser does.
    vi.spyOn(Element.prototype, 'scrollHeight', 'get').mockReturnValue(10_000_000);
    Element.prototype.scrollTo = function (this: Element, options?: ScrollToOptions | number) {
      const top = typeof options === 'object' ? (options.top ?? 0) : 0;
      Object.defineProperty(this, 'scrollTop', { value: top, configurable: true, writable: true });
      this.dispatchEvent(new Event('scroll'));
    } as Element['scrollTo'];
  });
  afterEach(() => {
    document.body.innerHTML = '';
    vi.restoreAllMocks();
  });

  it('draws a bounded number of rows for a history of 10,000 messages', async () => {
    const history = Array.from({ length: 10_000 }, (_, index) => message(index + 1));
    const { wrapper } = await mountConversation(conversation(history));
    const drawn = wrapper.findAll('[role="listitem"]').length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
    // Opened at the bottom: the last message is visible and handed to the core as the read mark.
    expect(wrapper.find('[data-message-id="10000"]').exists()).toBe(true);
    expect(fakeCore.callsOf('messages.markRead').at(-1)?.params).toEqual({ chatId: '7', messageId: 10_000 });
  });

  it('opens at the message the core names', async () => {
    const history = Array.from({ length: 2_000 }, (_, index) => message(index + 1));
    const { wrapper } = await mountConversation(conversation(history, { openAt: 500 }));
    expect(wrapper.find('[data-message-id="500"]').exists()).toBe(true);
    expect(wrapper.find('[data-message-id="2000"]').exists()).toBe(false);
  });

  it('draws hostile message HTML inert', async () => {
    const hostile = '<img src=x onerror="window.hacked=1"><a href="javascript:window.hacked=1" onclick="window.hacked=1">x</a><script>window.hacked=1</script>';
    const { wrapper } = await mountConversation(conversation([message(1, { html: hostile })]));
    const text = wrapper.get('[data-testid="message-text"]');
    expect(text.findAll('script, img, [onerror], [onclick]')).toHaveLength(0);
    expect(text.get('a').attributes('href')).toBeUndefined();
  });

  it.each([
    ['deleted', 'message-deleted', 'Deleted message'],
    ['deletedPoll', 'message-deleted-poll', 'Deleted poll'],
    ['undecryptable', 'message-undecryptable', 'This message cannot be decrypted on this device'],
  ] as const)('draws a %s message as such, whatever text it carries', async (kind, testId, text) => {
    const { wrapper } = await mountConversation(conversation([message(1, { kind, html: 'leftover text' })]));
    expect(wrapper.get(`[data-testid="${testId}"]`).text()).toBe(text);
    expect(wrapper.text()).not.toContain('leftover text');
  });

  it('draws an action notice with the catalogue text of its code, and the name alone for an unknown code', async () => {
    const action = (messageId: number, code: string) =>
      message(messageId, { kind: 'action', action: { actor: 'Ann Lee', avatar: '', code, clockLabel: '9:15 AM' } });
    const { wrapper } = await mountConversation(conversation([action(1, 'join_chat'), action(2, 'left chat'), action(3, 'new_thing')]));
    expect(wrapper.findAll('[data-testid="message-action-text"]').map((notice) => notice.element.textContent)).toEqual([
      'Ann Lee joined chat',
      'Ann Lee left chat',
      'Ann Lee',
    ]);
  });

  it('draws the unread divider above the named message', async () => {
    const { wrapper } = await mountConversation(conversation([message(1), message(2)], { unread: 1, dividerBeforeId: 2 }));
    expect(wrapper.get('[data-testid="unread-divider"]').text()).toBe('Unviewed activity (1)');
  });

  it('leaves the send button usable after a failed send and keeps the text', async () => {
    const { wrapper } = await mountConversation(conversation([message(1)], { draft: 'hello' }));
    fakeCore.answers.set('messages.send', () => Promise.reject(new CoreError(-32000, 'service unavailable')));
    const editor = wrapper.get('[data-testid="composer-editor"]');
    expect(editor.element.innerHTML).toBe('hello');
    await wrapper.get('[data-testid="composer-send"]').trigger('click');
    await flushPromises();
    expect(fakeCore.callsOf('messages.send')[0]?.params).toEqual({ chatId: '7', text: 'hello' });
    expect(wrapper.get('[data-testid="composer-send"]').attributes('disabled')).toBeUndefined();
    expect(editor.element.innerHTML).toBe('hello');

    fakeCore.answers.set('messages.send', () => message(2, { isOwn: true, html: 'hello' }));
    await editor.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(editor.element.innerHTML).toBe('');
    expect(wrapper.findAll('[data-testid="message"]')).toHaveLength(2);
  });

  it('keeps a denied text from being sent by Enter or the button until it changes', async () => {
    const { wrapper } = await mountConversation(conversation([message(1)], { draft: 'you idiot' }));
    fakeCore.answers.set('messages.send', ({ text }) => message(2, { isOwn: true, html: text }));
    const editor = wrapper.get('[data-testid="composer-editor"]');
    const sendDisabled = () => (wrapper.get('[data-testid="composer-send"]').element as HTMLElement & { disabled: boolean }).disabled;
    const notice = wrapper.get('[data-testid="composer-denied"]');
    expect(notice.text()).toBe('');

    await wrapper.get('[data-testid="composer-send"]').trigger('click');
    await flushPromises();
    expect(fakeCore.callsOf('contentCheck.check').map((call) => call.params.text)).toEqual(['you idiot']);
    expect(fakeCore.callsOf('messages.send')).toEqual([]);
    expect(sendDisabled()).toBe(true);
    expect(notice.text()).toBe('This message contains insulting or obscene words and cannot be sent. Change the text to send it.');
    expect(editor.attributes()).toMatchObject({ 'aria-invalid': 'true', 'aria-describedby': notice.attributes('id') });

    await editor.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(fakeCore.callsOf('messages.send')).toEqual([]);
    expect(fakeCore.callsOf('contentCheck.check')).toHaveLength(1);

    editor.element.innerHTML = 'you genius';
    await editor.trigger('input');
    await flushPromises();
    expect(sendDisabled()).toBe(false);
    expect(notice.text()).toBe('');
    await editor.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(fakeCore.callsOf('messages.send').map((call) => call.params.text)).toEqual(['you genius']);
    expect(editor.element.innerHTML).toBe('');
  });

  it('keeps what is typed while a send is checked, and sends it after on Enter', async () => {
    const { wrapper } = await mountConversation(conversation([message(1)], { draft: 'first' }));
    const answers: Array<() => void> = [];
    fakeCore.answers.set('contentCheck.check', ({ id }) => new Promise((resolve) => answers.push(() => resolve({ id, verdict: 'allow' }))));
    fakeCore.answers.set('messages.send', ({ text }) => message(2, { isOwn: true, html: text }));
    const editor = wrapper.get('[data-testid="composer-editor"]');

    await editor.trigger('keydown', { key: 'Enter' });
    editor.element.innerHTML = 'firstsecond';
    await editor.trigger('input');
    await editor.trigger('keydown', { key: 'Enter' });
    answers.shift()?.();
    await flushPromises();
    expect(fakeCore.callsOf('messages.send').map((call) => call.params.text)).toEqual(['first']);
    expect(editor.element.innerHTML).toBe('second');

    answers.shift()?.();
    await flushPromises();
    expect(fakeCore.callsOf('messages.send').map((call) => call.params.text)).toEqual(['first', 'second']);
    expect(editor.element.innerHTML).toBe('');
  });

  it('offers the key backup instead of the composer when the chat key is not on this device', async () => {
    const go = vi.spyOn(navigation, 'navigate').mockImplementation(() => {});
    const { wrapper } = await mountConversation(conversation([], { canSend: 'noKey', isSecure: true }));
    expect(wrapper.find('[data-testid="composer-editor"]').exists()).toBe(false);
    await wrapper.get('[data-testid="open-key-backup"]').trigger('click');
    expect(go).toHaveBeenCalledWith('/account/key-backup-management');
  });

  it('offers "Join the chat" to a non-member, then opens the conversation again', async () => {
    const { wrapper } = await mountConversation(conversation([message(1)], { canSend: 'notMember' }));
    fakeCore.answers.set('chats.join', () => {
      fakeCore.answers.set('messages.open', () => conversation([message(1)]));
      return chatRow('7');
    });
    await wrapper.get('[data-testid="join-chat"]').trigger('click');
    await flushPromises();
    expect(fakeCore.callsOf('messages.open').map((call) => call.params.reload)).toEqual(['none', 'full']);
    expect(wrapper.find('[data-testid="composer-editor"]').exists()).toBe(true);
  });

  it('sends picked files by their ids; the microphone shows only while nothing is typed or pending', async () => {
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:preview');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const { wrapper } = await mountConversation(conversation([message(1)]));
    fakeAttachments();
    fakeCore.answers.set('messages.send', ({ text }) => message(2, { isOwn: true, html: text }));
    expect(wrapper.find('[data-testid="composer-voice"]').exists()).toBe(true);
    expect(wrapper.find('[data-testid="composer-send"]').exists()).toBe(false);

    const input = wrapper.get('[data-testid="composer-file-input"]');
    const files = [new File(['a'], 'same.txt', { type: 'text/plain' }), new File(['bb'], 'same.txt', { type: 'text/plain' })];
    Object.defineProperty(input.element, 'files', { value: files, configurable: true });
    await input.trigger('change');
    await flushPromises();
    expect(wrapper.get('[data-testid="attachment-strip-heading"]').text()).toBe('Attachments to your message (2):');
    expect(wrapper.findAll('[data-testid="attachment-preview"]')).toHaveLength(2);
    expect(wrapper.find('[data-testid="composer-voice"]').exists()).toBe(false);

    await wrapper.get('[data-testid="composer-send"]').trigger('click');
    await flushPromises();
    const sent = fakeCore.callsOf('messages.send')[0]?.params;
    expect(sent).toMatchObject({ chatId: '7', text: '' });
    expect(sent?.attachments).toHaveLength(2);
    expect(sent).not.toHaveProperty('voiceId');
    expect(wrapper.find('[data-testid="attachment-strip"]').exists()).toBe(false);
    expect(wrapper.find('[data-testid="composer-voice"]').exists()).toBe(true);

    const editor = wrapper.get('[data-testid="composer-editor"]');
    editor.element.innerHTML = 'hi';
    await editor.trigger('input');
    expect(wrapper.find('[data-testid="composer-voice"]').exists()).toBe(false);
    expect(wrapper.find('[data-testid="composer-send"]').exists()).toBe(true);
  });
});
