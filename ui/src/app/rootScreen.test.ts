import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/components/fakeCore.testing';
import { mountRoot } from './rootScreen';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/components/fakeCore.testing')).fakeCore.core,
}));

const backgroundMethods = ['account.refresh', 'counters.openChannel', 'counters.reload', 'calls.startIncomingPoll', 'media.restoreIndex', 'counters.startPeriodicReload'];

describe('root screen start', () => {
  beforeEach(() => {
    fakeCore.reset();
    for (const method of backgroundMethods) {
      fakeCore.answers.set(method, () => ({}));
    }
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['signed in, window visible', 'someone', 'visible', 1],
    ['signed in, window hidden', 'someone', 'hidden', 0],
    ['signed out, window visible', null, 'visible', 0],
  ] as const)('%s: the periodic counters reload starts at load %i time(s)', async (_, username, visibility, starts) => {
    fakeCore.answers.set('app.rootState', () => ({ username, theme: 'light', debugMode: false, collectStatistics: false, defaultsApplied: true }));
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility);

    expect(await mountRoot(() => {})).toBe(true);
    await vi.waitFor(() => expect(fakeCore.callsOf('app.rootState').length).toBeGreaterThanOrEqual(2));
    await new Promise((settled) => setTimeout(settled, 0));
    expect(fakeCore.callsOf('counters.startPeriodicReload')).toHaveLength(starts);
    expect(fakeCore.callsOf('counters.reload')).toHaveLength(username ? 1 : 0);
  });
});
