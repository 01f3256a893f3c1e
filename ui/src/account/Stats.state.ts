// The activity score screen: the cached score (fetched when there is none, always on pull to
// refresh), the total counted up frame by frame with its bar, and the per-action rows.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { profile } from '@/core/account';

export interface ScoreFrame {
  value: number;
  /** 0 … 1. */
  bar: number;
  /** The rounded percentage followed by "% ". */
  percent: string;
}

export interface ScoreRow {
  /** The action's key, its catalogue code under profile.stats.actions. */
  action: string;
  points: number;
}

export interface StatsState {
  loaded: boolean;
  total: number;
  shown: ScoreFrame;
  rows: ScoreRow[];
}

const number = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function framesOf(value: unknown): ScoreFrame[] {
  if (!Array.isArray(value)) {
    return [];
  }
  return value.map((frame: Record<string, unknown>) => ({
    value: number(frame?.value),
    bar: Math.min(1, Math.max(0, number(frame?.bar))),
    percent: typeof frame?.percent === 'string' ? frame.percent : '',
  }));
}

export function rowsOf(value: unknown): ScoreRow[] {
  if (!Array.isArray(value)) {
    return [];
  }
  return value.flatMap((row: Record<string, unknown>) => {
    const action = row?.action ?? row?.code;
    return typeof action === 'string' ? [{ action, points: number(row.points ?? row.value) }] : [];
  });
}

const zero: ScoreFrame = { value: 0, bar: 0, percent: '0% ' };

/** `nextFrame` schedules one step of the count-up (the window's animation frame). */
export function createStats(screen: ScreenSignal, nextFrame: (step: () => void) => void = (step) => requestAnimationFrame(step)) {
  const state = reactive<StatsState>({ loaded: false, total: 0, shown: { ...zero }, rows: [] });
  let counting = 0;

  function countUp(frames: ScoreFrame[]): void {
    const run = ++counting;
    let index = 0;
    const step = () => {
      if (run !== counting || screen.signal.aborted) {
        return;
      }
      const frame = frames[index];
      if (frame) {
        state.shown = frame;
        index += 1;
        nextFrame(step);
      }
    };
    state.shown = { ...zero };
    step();
  }

  async function load(fetch: boolean): Promise<void> {
    try {
      const answer = await profile.stats(fetch ? { fetch } : {}, { signal: screen.signal });
      state.total = answer.total;
      state.rows = rowsOf(answer.rows);
      state.loaded = true;
      countUp(framesOf(answer.frames));
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'profile.stats');
      }
    }
  }

  return { state, load };
}
