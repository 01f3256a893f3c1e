import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { chatRow } from '@/chats/testRows.testing';
import { createChatDetails, detailsRefreshMilliseconds } from './ChatDetails.state';
import { readableFingerprint } from './fingerprint';
import { chatDetails } from './testData.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('chat details', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('chatManagement.details', () => chatDetails());
  });
  afterEach(() => vi.useRealTimers());

  it('loads on entering and fetches again every 10 s only while the screen is shown', async () => {
    const screen = createScreenLifecycle();
    createChatDetails(screen, 'c1');
    screen.enter();
    await vi.advanceTimersByTimeAsync(detailsRefreshMilliseconds * 2);
    const reloads = () => fakeCore.callsOf('chatManagement.details').map((call) => call.params.reload);
    expect(reloads()).toEqual(['none', 'full', 'full']);
    screen.leave();
    await vi.advanceTimersByTimeAsync(detailsRefreshMilliseconds * 3);
    expect(reloads()).toHaveLength(3);
    screen.enter();
    await vi.advanceTimersByTimeAsync(detailsRefreshMilliseconds);
    expect(reloads()).toEqual(['none', 'full', 'full', 'none', 'full']);
    screen.destroy();
  });

  it.each([
    ['favorite', { isFavorite: true }, 'chats.setFavorite', { chatId: 'c1', favorite: false }],
    ['favorite', { isFavorite: false }, 'chats.setFavorite', { chatId: 'c1', favorite: true }],
    ['muted', { isMuted: true }, 'chats.setMuted', { chatId: 'c1', muted: false }],
  ] as const)('the %s toggle follows the record flag %j', async (toggle, flags, method, params) => {
    fakeCore.answers.set('chatManagement.details', () => chatDetails(flags));
    fakeCore.answers.set('chats.setFavorite', () => chatRow('c1'));
    fakeCore.answers.set('chats.setMuted', () => chatRow('c1'));
    const screen = createScreenLifecycle();
    const page = createChatDetails(screen, 'c1');
    await page.load('none');
    await (toggle === 'favorite' ? page.toggleFavorite() : page.toggleMuted());
    expect(fakeCore.callsOf(method).map((call) => call.params)).toEqual([params]);
    const flag = toggle === 'favorite' ? page.state.details?.isFavorite : page.state.details?.isMuted;
    expect(flag).toBe(!Object.values(flags)[0]);
  });

  it('keeps the safe-mode flag the core answers and changes nothing on a failure', async () => {
    const screen = createScreenLifecycle();
    const page = createChatDetails(screen, 'c1');
    await page.load('none');
    fakeCore.answers.set('chatManagement.setSafeMode', ({ shown }) => ({ isSafeMode: shown }));
    await page.setSafeMode(true);
    expect(page.state.details?.isSafeMode).toBe(true);
    fakeCore.answers.set('chatManagement.setSafeMode', () => Promise.reject(new CoreError(1, 'refused')));
    await page.setSafeMode(false);
    expect(page.state.details?.isSafeMode).toBe(true);
  });

  it('does nothing for the menu entry "Cancel"', async () => {
    const page = createChatDetails(createScreenLifecycle(), 'c1');
    expect(await page.act('cancel')).toBe('nothing');
    expect(fakeCore.calls).toEqual([]);
  });

  it.each([
    ['9f86d081884c7d659a2feaa0c55ad015', '9F86 D081 884C 7D65 9A2F EAA0 C55A D015'],
    ['ab:cd ef', 'ABCD EF'],
    ['', ''],
  ])('shows the fingerprint %s as %s', (fingerprint, shown) => {
    expect(readableFingerprint(fingerprint)).toBe(shown);
  });
});
