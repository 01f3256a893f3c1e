// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import type { MethodName } from '@/core';
import { mountRoot, resume } from './rootScreen';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const backgroundMethods: MethodName[] = ['account.refresh', 'counters.openChannel', 'counters.reload', 'calls.startIncomingPoll', 'media.restoreIndex', 'counters.startPeriodicReload'];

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
  ] as const)('%s: the periodic counters reload starts at load or not', async (_, username, visibility, starts) => {
    fakeCore.answers.set('app.rootState', () => ({ username, theme: 'light', debugMode: false, collectStatistics: false, defaultsApplied: true }));
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility);

    expect(await mountRoot(() => {})).toBe(true);
    await vi.waitFor(() => expect(fakeCore.callsOf('app.rootState').length).toBeGreaterThanOrEqual(2));
    await new Promise((settled) => setTimeout(settled, 0));
    expect(fakeCore.callsOf('counters.startPeriodicReload')).toHaveLength(starts);
    expect(fakeCore.callsOf('counters.reload')).toHaveLength(username ? 1 : 0);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('collectStatistics %s: the resume routine adds the analytics script %i time(s), however often it runs', async (collect, scripts) => {
    document.getElementById('analytics-script')?.remove();
    fakeCore.answers.set('app.rootState', () => ({ username: null, theme: 'light', debugMode: false, collectStatistics: collect, defaultsApplied: true }));
    await resume();
    await resume();
    expect(document.querySelectorAll('script#analytics-script')).toHaveLength(scripts);
  });

  it('the page itself never loads the analytics script', () => {
    const page = readFileSync(resolve(process.cwd(), 'index.html'), 'utf8');
    expect(page).not.toContain('analytics.js');
  });
});
