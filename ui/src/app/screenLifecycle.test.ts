import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createScreenLifecycle } from './screenLifecycle';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('screen lifecycle', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('starts its work on entering, stops it on leaving, starts it again on entering, and never after destruction', () => {
    const lifecycle = createScreenLifecycle();
    const events: string[] = [];
    lifecycle.whileEntered(() => {
      events.push('start');
      return () => events.push('stop');
    });
    expect(events).toEqual([]);

    lifecycle.enter();
    lifecycle.enter(); // entering twice starts nothing twice
    lifecycle.leave();
    lifecycle.leave();
    lifecycle.enter();
    lifecycle.destroy();
    lifecycle.enter();
    lifecycle.whileEntered(() => void events.push('late'));
    expect(events).toEqual(['start', 'stop', 'start', 'stop']);
  });

  it('work added while entered starts at once', () => {
    const lifecycle = createScreenLifecycle();
    lifecycle.enter();
    const started = vi.fn();
    lifecycle.whileEntered(started);
    expect(started).toHaveBeenCalledOnce();
  });

  it('a visit has its own signal: aborted on leaving, a fresh one on entering again', () => {
    const lifecycle = createScreenLifecycle();
    lifecycle.enter();
    const first = lifecycle.signal;
    const seen: AbortSignal[] = [];
    lifecycle.whileEntered((signal) => void seen.push(signal));
    lifecycle.leave();
    expect(first.aborted).toBe(true);
    expect(seen[0]).toBe(first);

    lifecycle.enter();
    expect(lifecycle.signal.aborted).toBe(false);
    expect(seen[1]).toBe(lifecycle.signal);
    lifecycle.destroy();
    expect(seen[1]?.aborted).toBe(true);
  });

  it('polls only while entered', async () => {
    const lifecycle = createScreenLifecycle();
    const task = vi.fn();
    lifecycle.poll(1000, task);
    await vi.advanceTimersByTimeAsync(5000);
    expect(task).not.toHaveBeenCalled();

    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(2500);
    expect(task).toHaveBeenCalledTimes(2);
    lifecycle.leave();
    await vi.advanceTimersByTimeAsync(5000);
    expect(task).toHaveBeenCalledTimes(2);
    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(1000);
    expect(task).toHaveBeenCalledTimes(3);
  });

  it('listens to updates only while entered', async () => {
    const lifecycle = createScreenLifecycle();
    const updates: unknown[] = [];
    lifecycle.listen('counters', (update) => updates.push(update.type));

    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(0);
    fakeCore.emit({ type: 'counters' });
    lifecycle.leave();
    fakeCore.emit({ type: 'counters' });
    expect(updates).toEqual(['counters']);
    expect(fakeCore.listeners('counters')).toBe(0);
  });

  it('a start that throws does not keep the others from running', () => {
    const lifecycle = createScreenLifecycle();
    const after = vi.fn();
    lifecycle.whileEntered(() => {
      throw new Error('broken');
    });
    lifecycle.whileEntered(after);
    lifecycle.enter();
    expect(after).toHaveBeenCalledOnce();
  });
});
