import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { createChatList, nextUnread, pollMilliseconds, rowsInOrder } from './chatList.state';
import { chatList, chatRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('chat list', () => {
  beforeEach(() => fakeCore.reset());
  afterEach(() => vi.useRealTimers());

  it('shows the stored lists on entering, then fetches every list every 10 seconds while entered', async () => {
    vi.useFakeTimers();
    fakeCore.answers.set('chats.list', () => chatList([chatRow('1')]));
    const lifecycle = createScreenLifecycle();
    const list = createChatList(lifecycle, { tab: () => true });
    lifecycle.whileEntered(() => void list.load('none'));
    lifecycle.poll(pollMilliseconds, () => list.load('full'));
    const reloads = () => fakeCore.callsOf('chats.list').map((call) => call.params.reload);

    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(0);
    expect(fakeCore.callsOf('chats.list')[0]?.params).toEqual({ reload: 'none', tab: true });
    expect(list.state.loaded).toBe(true);
    await vi.advanceTimersByTimeAsync(pollMilliseconds - 1);
    expect(reloads()).toEqual(['none']);
    await vi.advanceTimersByTimeAsync(1);
    expect(reloads()).toEqual(['none', 'full']);

    lifecycle.leave();
    await vi.advanceTimersByTimeAsync(pollMilliseconds * 3);
    expect(reloads()).toEqual(['none', 'full']);
  });

  it('opens on the segment the core names and keeps the chosen one while it exists', async () => {
    const both = chatList([chatRow('1')], {
      segments: [
        { segment: 'personal', count: 0, groups: [{ group: 'all', rows: [chatRow('1')] }] },
        { segment: 'public', count: 3, groups: [{ group: 'all', rows: [chatRow('2', { kind: 'public' })] }] },
      ],
      initialSegment: 'public',
    });
    fakeCore.answers.set('chats.list', () => both);
    const list = createChatList({ signal: new AbortController().signal });
    await list.load('none');
    expect(list.state.segment).toBe('public');
    list.showSegment('personal');
    await list.load('full');
    expect(list.state.segment).toBe('personal');

    // The shown segment emptied and left the list: back to the core's first segment.
    fakeCore.answers.set('chats.list', () => chatList([chatRow('2')], { segments: [both.segments[1]!], initialSegment: 'public' }));
    await list.load('full');
    expect(list.state.segment).toBe('public');
  });

  it('drops a list answer that a later load or a change made here overtook', async () => {
    let release: (value: ReturnType<typeof chatList>) => void = () => {};
    fakeCore.answers.set('chats.list', () => new Promise((resolve) => (release = resolve)));
    const list = createChatList({ signal: new AbortController().signal });
    const slow = list.load('full');
    const slowRelease = release;
    fakeCore.answers.set('chats.list', () => chatList([chatRow('new')]));
    await list.load('none');
    slowRelease(chatList([chatRow('old')]));
    await slow;
    expect(rowsInOrder(list.state.list).map((row) => row.chatId)).toEqual(['new']);
  });

  it('keeps what it shows when a fetch fails', async () => {
    fakeCore.answers.set('chats.list', () => chatList([chatRow('1')]));
    const list = createChatList({ signal: new AbortController().signal });
    await list.load('none');
    fakeCore.answers.set('chats.list', () => Promise.reject(new CoreError(-32000, 'offline')));
    await list.load('full');
    expect(rowsInOrder(list.state.list).map((row) => row.chatId)).toEqual(['1']);
  });

  it('marks every chat as read, then fetches every list', async () => {
    fakeCore.answers.set('chats.list', () => chatList([chatRow('1')]));
    fakeCore.answers.set('chats.markAllAsRead', () => ({}));
    const list = createChatList({ signal: new AbortController().signal });
    await list.markAllAsRead();
    expect(fakeCore.calls.map((call) => [call.method, call.params.reload])).toEqual([
      ['chats.markAllAsRead', undefined],
      ['chats.list', 'full'],
    ]);
  });
});

describe('next chat with unread messages', () => {
  const rows = [chatRow('a', { badge: 2 }), chatRow('b'), chatRow('c', { badge: 1 }), chatRow('d')];

  it.each([
    ['the first unread chat from the list', null, 1, 'a'],
    ['the last unread chat from the list, going up', null, -1, 'c'],
    ['the next one after the open chat', 'a', 1, 'c'],
    ['wrapping around at the end', 'c', 1, 'a'],
    ['the previous one, skipping read chats', 'd', -1, 'c'],
    ['wrapping around at the start', 'a', -1, 'c'],
  ] as const)('%s', (_case, current, step, expected) => {
    expect(nextUnread(rows, current, step)?.chatId).toBe(expected);
  });

  it('is none when only the open chat, or no chat, has unread messages', () => {
    expect(nextUnread([chatRow('a', { badge: 1 }), chatRow('b')], 'a', 1)).toBeNull();
    expect(nextUnread([], null, 1)).toBeNull();
  });

  it('counts a chat shown in two segments once', () => {
    const twice = chatList([], {
      segments: [
        { segment: 'personal', count: 0, groups: [{ group: 'all', rows: [chatRow('a'), chatRow('b')] }] },
        { segment: 'favorites', count: 0, groups: [{ group: 'personal', rows: [chatRow('b')] }] },
      ],
    });
    expect(rowsInOrder(twice).map((row) => row.chatId)).toEqual(['a', 'b']);
  });
});
