// The chat list as mounted: placeholders until the first answer, the segment bar's labels, group
// headings, the rows' texts by code, and hostile previews drawn inert.
import { IonicVue } from '@ionic/vue';
import { flushPromises, mount } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import type { ChatList } from '@/core/chats';
import { fakeCore } from '@/core/fakeCore.testing';
import SubChats from './SubChats.vue';
import { chatList, chatRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

function mountList(answer: () => ChatList | Promise<ChatList>) {
  fakeCore.answers.set('chats.list', answer);
  const lifecycle = createScreenLifecycle();
  const wrapper = mount(SubChats, { props: { lifecycle }, global: { plugins: [IonicVue, createAppI18n()] } });
  lifecycle.enter();
  return { wrapper, lifecycle };
}

describe('chat list view', () => {
  beforeEach(() => fakeCore.reset());

  it('shows 15 placeholder rows until the first answer', async () => {
    let release: (list: ChatList) => void = () => {};
    const { wrapper } = mountList(() => new Promise((resolve) => (release = resolve)));
    await flushPromises();
    expect(wrapper.findAll('[data-testid="chat-placeholders"] li')).toHaveLength(15);
    release(chatList([chatRow('1')]));
    await flushPromises();
    expect(wrapper.find('[data-testid="chat-placeholders"]').exists()).toBe(false);
    expect(wrapper.findAll('[data-testid="chat-row"]')).toHaveLength(1);
  });

  it('labels segments with their count when it is not 0 and heads the groups', async () => {
    const { wrapper } = mountList(() => ({
      segments: [
        { segment: 'personal', count: 0, groups: [{ group: 'all', rows: [chatRow('1')] }] },
        {
          segment: 'events',
          count: 4,
          groups: [
            { group: 'future', rows: [chatRow('2', { kind: 'event' })] },
            { group: 'past', rows: [chatRow('3', { kind: 'event' })] },
          ],
        },
      ],
      initialSegment: 'events',
    }));
    await flushPromises();
    expect(wrapper.findAll('ion-segment-button').map((button) => button.text())).toEqual(['Personal', 'Events (4)']);
    expect(wrapper.findAll('[data-testid="chat-group-heading"]').map((heading) => heading.text())).toEqual(['Future', 'Past']);
  });

  it('draws each row from the codes the core gives', async () => {
    const { wrapper } = mountList(() =>
      chatList([
        chatRow('1', { kind: 'saved', name: 'cx_sm_title', preview: { kind: 'saved' } }),
        chatRow('2', { preview: { kind: 'deleted' }, badge: 3, readMark: 'read', timeLabel: 'Yesterday' }),
        chatRow('3', { preview: { kind: 'media' }, readMark: 'delivered' }),
        chatRow('4', { preview: { kind: 'description' }, description: 'About us' }),
        chatRow('5', { preview: { kind: 'text', html: '<b>Hi</b><img src=x onerror="window.hacked=1"><script>window.hacked=1</script>' } }),
      ]),
    );
    await flushPromises();
    const rows = wrapper.findAll('[data-testid="chat-row"]');
    expect(rows.map((row) => row.get('[data-testid="chat-row-name"]').text())).toEqual(['Saved Messages', 'chat 2', 'chat 3', 'chat 4', 'chat 5']);
    expect(rows.map((row) => row.get('[data-testid="chat-row-preview"]').text())).toEqual([
      'This chat is for saving messages',
      'Deleted message',
      'media file(s)',
      'About us',
      'Hi',
    ]);
    expect(rows[1]?.get('[data-testid="chat-row-badge"]').text()).toBe('3');
    expect(rows[1]?.get('[data-testid="chat-row-unread"]').text()).toBe('3 unread');
    expect(rows[1]?.find('[data-testid="read-mark-read"]').exists()).toBe(true);
    expect(rows[2]?.find('[data-testid="read-mark-delivered"]').exists()).toBe(true);
    expect(rows[4]?.findAll('script, img, [onerror]')).toHaveLength(0);
    expect(rows[0]?.get('[data-testid="chat-row-menu"]').attributes('aria-label')).toBe('Actions for the chat with yourself: Saved Messages');
  });

  it('shows the stored lists on entering, then fetches them; the stored ones again on each chats.changed and counters update', async () => {
    const { lifecycle } = mountList(() => chatList([chatRow('1')]));
    await flushPromises();
    const reloads = () => fakeCore.callsOf('chats.list').map((call) => call.params.reload);
    expect(reloads()).toEqual(['none', 'full']);
    fakeCore.emit({ type: 'chats.changed', chatId: '1' });
    await flushPromises();
    expect(reloads()).toEqual(['none', 'full', 'none']);
    fakeCore.emit({ type: 'counters' } as Parameters<typeof fakeCore.emit>[0]);
    await flushPromises();
    expect(reloads()).toEqual(['none', 'full', 'none', 'none']);
    lifecycle.leave();
    fakeCore.emit({ type: 'chats.changed' });
    await flushPromises();
    expect(fakeCore.callsOf('chats.list')).toHaveLength(4);
  });
});
