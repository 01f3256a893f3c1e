// The call history's state over the core's calls.history: loaded on entering and every 5 s while
// the screen is shown; a failed load keeps the list shown. Only the answer of the latest load is
// kept, so a slow poll cannot bring back a list the user has changed meanwhile.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { calls, type CallDay, type CallRow } from '@/core/calls';

export const historyPollMilliseconds = 5000;

export interface CallHistoryState {
  days: CallDay[];
  loaded: boolean;
}

/** The days without `callId`; a day left without calls goes too. */
export function withoutCall(days: readonly CallDay[], callId: CallRow['callId']): CallDay[] {
  return days
    .map((day) => ({ ...day, rows: day.rows.filter((row) => row.callId !== callId) }))
    .filter((day) => day.rows.length > 0);
}

export function createCallHistory(screen: ScreenSignal) {
  const state = reactive<CallHistoryState>({ days: [], loaded: false });
  let loads = 0;

  async function load(): Promise<void> {
    const load = ++loads;
    try {
      const answer = await calls.history({}, { signal: screen.signal });
      if (load === loads) {
        state.days = answer.days;
        state.loaded = true;
      }
    } catch (error) {
      debugLog(error instanceof Error ? error.message : error, 'calls.history');
    }
  }

  /** Drops a record the core removed; a load already under way is not shown. */
  function removed(callId: CallRow['callId']): void {
    loads += 1;
    state.days = withoutCall(state.days, callId);
  }

  async function clear(): Promise<void> {
    await calls.clearHistory({}, { signal: screen.signal });
    loads += 1;
    state.days = [];
  }

  return { state, load, removed, clear };
}
