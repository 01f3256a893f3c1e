import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createStats, framesOf, rowsOf } from './Stats.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

// What the core answers for a total of 250: steps of 3, ending on exactly 250.
const frames = [0, 3, 6, 249, 250].map((value) => ({ value, bar: value / 1000, percent: `${Math.round(value / 10)}% ` }));

describe('activity score screen', () => {
  let pendingFrames: (() => void)[];

  beforeEach(() => {
    fakeCore.reset();
    pendingFrames = [];
    fakeCore.answers.set('profile.stats', () => ({
      total: 250,
      frames,
      rows: [
        { action: 'create_public_event', points: 50 },
        { action: 'call_duration', points: 200 },
      ],
    }));
  });

  const runFrames = () => {
    while (pendingFrames.length > 0) {
      pendingFrames.shift()?.();
    }
  };

  it('counts the total up one frame at a time and ends on the total with its bar', async () => {
    const stats = createStats({ signal: new AbortController().signal }, (step) => void pendingFrames.push(step));
    await stats.load(false);
    expect(fakeCore.callsOf('profile.stats')[0]?.params).toEqual({});
    expect(stats.state.shown.value).toBe(0);
    pendingFrames.shift()?.();
    expect(stats.state.shown.value).toBe(3);
    runFrames();
    expect(stats.state.shown).toEqual({ value: 250, bar: 0.25, percent: '25% ' });
    expect(stats.state.rows).toEqual([
      { action: 'create_public_event', points: 50 },
      { action: 'call_duration', points: 200 },
    ]);
  });

  it('fetches on pull to refresh, and a newer count-up replaces one still running', async () => {
    const stats = createStats({ signal: new AbortController().signal }, (step) => void pendingFrames.push(step));
    await stats.load(false);
    pendingFrames.shift()?.();
    await stats.load(true);
    expect(fakeCore.callsOf('profile.stats')[1]?.params).toEqual({ fetch: true });
    expect(stats.state.shown.value).toBe(0);
    runFrames();
    expect(stats.state.shown.value).toBe(250);
  });

  it('stops counting once the page is left', async () => {
    const visit = new AbortController();
    const stats = createStats(visit, (step) => void pendingFrames.push(step));
    await stats.load(false);
    visit.abort();
    runFrames();
    expect(stats.state.shown.value).toBe(0);
  });

  it.each([
    ['not a list', { rows: 'x' }, []],
    ['rows without an action are left out, missing points count 0', [{ action: 'viewed_post' }, { points: 3 }], [{ action: 'viewed_post', points: 0 }]],
  ])('reads rows: %s', (_case, rows, expected) => {
    expect(rowsOf(rows)).toEqual(expected);
  });

  it('keeps a bar within 0 … 1', () => {
    expect(framesOf([{ value: 5000, bar: 5, percent: '100% ' }])[0]?.bar).toBe(1);
  });
});
