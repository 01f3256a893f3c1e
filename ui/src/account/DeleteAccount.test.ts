import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { CoreError } from '@/core';
import { createDeleteAccount } from './DeleteAccount.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('account deactivation', () => {
  let loaded: string[];
  beforeEach(() => {
    fakeCore.reset();
    loaded = [];
  });

  it('loads the page the core names once the account is deactivated', async () => {
    fakeCore.answers.set('profile.deactivate', () => ({ deactivated: true, next: '/out' }));
    const screen = createDeleteAccount({ signal: new AbortController().signal }, (path) => void loaded.push(path));
    await screen.deactivate();
    expect(loaded).toEqual(['/out']);
    expect(screen.failed.value).toBe(false);
  });

  it.each([
    ['refused', () => ({ deactivated: false })],
    ['failed', () => Promise.reject(new CoreError(-32000, 'offline'))],
  ])('stays signed in and says so when deactivation is %s', async (_case, answer) => {
    fakeCore.answers.set('profile.deactivate', answer as () => { deactivated: boolean });
    const screen = createDeleteAccount({ signal: new AbortController().signal }, (path) => void loaded.push(path));
    await screen.deactivate();
    expect(loaded).toEqual([]);
    expect(screen.failed.value).toBe(true);
    expect(screen.busy.value).toBe(false);
  });
});
