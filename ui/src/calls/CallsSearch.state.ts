// The call search's state over the core's calls.search: every change of the text clears the
// results and, 1.5 s later, searches the then-current text (a blank one sends nothing). The type
// filter is sent with the search and applied again to the results shown, so a removed record stays
// removed when the filter changes.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { calls, type CallRow, type CallsSearchParams } from '@/core/calls';

export const searchDelayMilliseconds = 1500;

export type CallFilter = CallsSearchParams['filter'];
export const callFilters: readonly CallFilter[] = ['missed', 'outgoing', 'incoming', 'dropped', 'all'];

export interface CallsSearchState {
  term: string;
  filter: CallFilter;
  searching: boolean;
  searched: boolean;
  rows: CallRow[];
}

export function createCallsSearch(screen: ScreenSignal) {
  const state = reactive<CallsSearchState>({ term: '', filter: 'all', searching: false, searched: false, rows: [] });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searches = 0;

  async function search(): Promise<void> {
    const search = ++searches;
    const term = state.term.trim();
    if (term === '') {
      state.searching = false;
      return;
    }
    state.searching = true;
    try {
      const answer = await calls.search({ term, filter: state.filter }, { signal: screen.signal });
      if (search === searches) {
        state.rows = answer.rows;
        state.searched = true;
      }
    } catch (error) {
      debugLog(error instanceof Error ? error.message : error, 'calls.search');
    } finally {
      if (search === searches) {
        state.searching = false;
      }
    }
  }

  function cancelPending(): void {
    clearTimeout(timer);
    searches += 1;
  }

  /** A change of the search bar's text. */
  function input(term: string): void {
    cancelPending();
    state.term = term;
    state.rows = [];
    state.searched = false;
    state.searching = term.trim() !== '';
    if (state.searching) {
      timer = setTimeout(() => void search(), searchDelayMilliseconds);
    }
  }

  /** A new type filter searches the current text again at once. */
  async function setFilter(filter: CallFilter): Promise<void> {
    cancelPending();
    state.filter = filter;
    state.rows = [];
    state.searched = false;
    await search();
  }

  /** Pull to refresh: the text and the results are cleared. */
  function reset(): void {
    cancelPending();
    state.term = '';
    state.rows = [];
    state.searched = false;
    state.searching = false;
  }

  /** Stops a search not started yet (the page is left). */
  function stop(): void {
    cancelPending();
    state.searching = false;
  }

  /** Drops one removed record from the results. */
  function removed(callId: CallRow['callId']): void {
    state.rows = state.rows.filter((row) => row.callId !== callId);
  }

  return { state, input, setFilter, reset, stop, removed };
}
