import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as navigation from '@/app/navigation';
import { fakeCore } from '@/core/fakeCore.testing';
import { runChatAction, type ActionName } from './chatActions';
import { chatRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const confirmations: string[] = [];
let confirmAnswer = false;
vi.mock('@/components/dialogs', () => ({
  confirmAction: async (message: string, confirmText: string) => {
    confirmations.push(`${message} / ${confirmText}`);
    return confirmAnswer;
  },
}));
const toasts: string[] = [];
vi.mock('@/components/toasts', () => ({ showToast: async (text: string) => void toasts.push(text) }));

const screen = { signal: new AbortController().signal };

describe('chat menu entries', () => {
  let went: string[];
  let replaced: string[];

  beforeEach(() => {
    fakeCore.reset();
    confirmations.length = 0;
    toasts.length = 0;
    went = [];
    replaced = [];
    vi.spyOn(navigation, 'navigate').mockImplementation((path) => void went.push(path));
    vi.spyOn(navigation, 'replace').mockImplementation((path) => void replaced.push(path));
  });

  it.each([
    ['jump', '/chats/chat/7'],
    ['search', '/chats/chat/7/search'],
    ['details', '/chats/chat/7/details'],
    ['customization', '/chats/chat/7/customization'],
    ['statistics', '/chats/chat/7/statistic'],
    ['edit', '/chats/chat/7/edit'],
    ['invite', '/chats/chat/7/participants'],
    ['delete', '/chats/chat/7/delete'],
    ['jumpToEvent', '/events/event/e1'],
    ['scheduleCall', '/events/event/create/schedule_call'],
  ] as [ActionName, string][])('%s opens %s', async (action, path) => {
    expect(await runChatAction(action, chatRow('7', { eventId: 'e1' }), screen)).toBe('left');
    expect(went).toEqual([path]);
    expect(fakeCore.calls).toEqual([]);
  });

  it.each([
    ['addToFavorites', 'chats.setFavorite', { chatId: '7', favorite: true }, 'changed'],
    ['removeFromFavorites', 'chats.setFavorite', { chatId: '7', favorite: false }, 'changed'],
    ['mute', 'chats.setMuted', { chatId: '7', muted: true }, 'changed'],
    ['unmute', 'chats.setMuted', { chatId: '7', muted: false }, 'changed'],
    ['markAsRead', 'chats.markAsRead', { chatId: '7' }, 'full'],
    ['join', 'chats.join', { chatId: '7' }, 'full'],
  ] as const)('%s calls %s and asks for a %s refresh', async (action, method, params, refresh) => {
    fakeCore.answers.set(method, () => (method === 'chats.markAsRead' ? {} : chatRow('7')));
    expect(await runChatAction(action, chatRow('7'), screen)).toBe(refresh);
    expect(fakeCore.calls.map((call) => [call.method, call.params])).toEqual([[method, params]]);
  });

  it('leaves only after "Confirm", and a personal chat returns to the list', async () => {
    fakeCore.answers.set('chats.leave', () => ({ chat: chatRow('7', { isMember: false }), backToList: true }));
    confirmAnswer = false;
    expect(await runChatAction('leave', chatRow('7'), screen)).toBe('nothing');
    expect(fakeCore.calls).toEqual([]);
    expect(confirmations).toEqual(['Are you sure you want to leave this chat? / Confirm']);

    confirmAnswer = true;
    expect(await runChatAction('leave', chatRow('7'), screen)).toBe('left');
    expect(replaced).toEqual(['/chats']);

    fakeCore.answers.set('chats.leave', () => ({ chat: chatRow('7', { isMember: false }), backToList: false }));
    expect(await runChatAction('leave', chatRow('7', { kind: 'public' }), screen)).toBe('full');
  });

  it('starts a call on the route the core answers', async () => {
    fakeCore.answers.set('chats.startCall', () => ({ to: 'bob,carol', crn: 'call_1_me_x' }));
    expect(await runChatAction('makeCall', chatRow('7'), screen)).toBe('left');
    expect(went).toEqual(['/calls/call?to=bob%2Ccarol&crn=call_1_me_x']);
  });

  it('changes nothing when the call fails', async () => {
    fakeCore.answers.set('chats.setMuted', () => Promise.reject(new Error('offline')));
    expect(await runChatAction('mute', chatRow('7'), screen)).toBe('nothing');
  });
});
