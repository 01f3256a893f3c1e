import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { createChatParticipants } from './ChatParticipants.state';
import { member } from './testData.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const screen = { signal: new AbortController().signal };
const users = [member('me', { isSelf: true, removable: false }), member('ann'), member('bob')];
const invitation = (inviteId: number, username: string) => ({ inviteId, username, fullname: '', avatar: '' });

describe('chat participants', () => {
  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('chatManagement.participants', () => ({ isCreator: true, users, invited: [invitation(7, 'cat')] }));
  });

  it('lists users and invitations, and offers the picker nobody already listed', async () => {
    const page = createChatParticipants(screen, 'c1');
    await page.load('none');
    expect(page.listed.value).toEqual(['me', 'ann', 'bob', 'cat']);
  });

  it('shows no invitations to someone who is not the creator', async () => {
    fakeCore.answers.set('chatManagement.participants', () => ({ isCreator: false, users, invited: [invitation(7, 'cat')] }));
    const page = createChatParticipants(screen, 'c1');
    page.state.segment = 'invited';
    await page.load('none');
    expect([page.state.invited, page.state.segment]).toEqual([[], 'users']);
  });

  it('removes a removable member and never asks the core to remove one that is not', async () => {
    fakeCore.answers.set('chatManagement.removeParticipant', ({ username }) => ({ users: users.filter((user) => user.username !== username) }));
    const page = createChatParticipants(screen, 'c1');
    await page.load('none');
    expect(await page.remove(users[0]!)).toBe(false);
    expect(fakeCore.callsOf('chatManagement.removeParticipant')).toEqual([]);
    expect(await page.remove(users[2]!)).toBe(true);
    expect(page.state.users.map((user) => user.username)).toEqual(['me', 'ann']);
  });

  it('keeps the member listed and names the reason when a secure chat cannot rotate its key', async () => {
    fakeCore.answers.set('chatManagement.removeParticipant', () => Promise.reject(new CoreError(1, 'a participant has no public key')));
    const page = createChatParticipants(screen, 'c1');
    await page.load('none');
    await page.remove(users[1]!);
    expect([page.state.users.length, page.state.failure, page.state.busy]).toEqual([3, 'chatManagement.errors.noPublicKey', false]);
  });

  it('sends the invitations picked and then shows "Invited"; cancelling drops one', async () => {
    fakeCore.answers.set('chatManagement.invite', ({ usernames }) => ({ invited: [invitation(7, 'cat'), ...usernames.map((name, index) => invitation(10 + index, name))] }));
    fakeCore.answers.set('chatManagement.cancelInvitation', ({ inviteId }) => ({ invited: [invitation(7, 'cat'), invitation(10, 'dan')].filter((row) => row.inviteId !== inviteId) }));
    const page = createChatParticipants(screen, 'c1');
    await page.load('none');
    await page.invite([]);
    expect(fakeCore.callsOf('chatManagement.invite')).toEqual([]);
    await page.invite(['dan']);
    expect(fakeCore.callsOf('chatManagement.invite')[0]?.params).toEqual({ chatId: 'c1', usernames: ['dan'] });
    expect([page.state.segment, page.state.invited.map((row) => row.username)]).toEqual(['invited', ['cat', 'dan']]);
    await page.cancelInvitation(invitation(7, 'cat'));
    expect(page.state.invited.map((row) => row.username)).toEqual(['dan']);
  });
});
