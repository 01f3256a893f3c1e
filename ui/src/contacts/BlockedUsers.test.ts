import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import type { BlockedUser } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { createBlockedUsers } from './BlockedUsers.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const blockedUser = (username: string): BlockedUser => ({ username, since: '1 May 2026' });
const bob = blockedUser('bob');
const eve = blockedUser('eve');
const refused = () => Promise.reject(new CoreError(-32000, 'refused', 500, null));

describe('blocked users', () => {
  beforeEach(() => fakeCore.reset());

  async function opened() {
    fakeCore.answers.set('blocked.list', () => ({ users: [bob, eve] }));
    const list = createBlockedUsers({ signal: new AbortController().signal });
    await list.load(false);
    return list;
  }

  it('unblocking removes only that row, and only once the service accepted', async () => {
    const list = await opened();
    fakeCore.answers.set('users.unblock', refused);
    expect(await list.unblock(bob)).toBe(false);
    expect(list.state.users).toEqual([bob, eve]);
    fakeCore.answers.set('users.unblock', () => ({}));
    expect(await list.unblock(bob)).toBe(true);
    expect(list.state.users).toEqual([eve]);
  });

  it('unblocking everyone empties the list; a list fetched across it does not bring them back', async () => {
    const list = await opened();
    fakeCore.answers.set('blocked.unblockEveryone', refused);
    expect(await list.unblockEveryone()).toBe(false);
    expect(list.state.users).toEqual([bob, eve]);

    let answer: (value: { users: BlockedUser[] }) => void = () => undefined;
    fakeCore.answers.set('blocked.list', () => new Promise((resolve) => (answer = resolve)));
    const reload = list.load(true);
    fakeCore.answers.set('blocked.unblockEveryone', () => ({}));
    expect(await list.unblockEveryone()).toBe(true);
    answer({ users: [bob, eve] });
    await reload;
    expect(list.state.users).toEqual([]);
  });
});
