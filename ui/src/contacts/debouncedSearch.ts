// A search over the service: every change of the text clears the results and, after a quiet half
// second, searches for the then-current text (nothing for a blank one). Only the answer to the
// latest text is shown; a failed search shows nothing and is logged.
import { reactive, type UnwrapRef } from 'vue';
import { report } from './contactActions';

export const searchDelayMilliseconds = 500;

export interface SearchState<Row> {
  term: string;
  searching: boolean;
  searched: boolean;
  results: Row[];
}

export function createDebouncedSearch<Row>(label: string, run: (text: string) => Promise<Row[]>) {
  const state = reactive({ term: '', searching: false, searched: false, results: [] as Row[] });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searches = 0;

  async function search(text: string): Promise<void> {
    const search = ++searches;
    try {
      const results = await run(text);
      if (search === searches) {
        state.results = results as UnwrapRef<Row[]>;
        state.searched = true;
      }
    } catch (error) {
      report(error, label);
    } finally {
      if (search === searches) {
        state.searching = false;
      }
    }
  }

  /** A change of the search bar's text. */
  function input(term: string): void {
    state.term = term;
    state.results = [];
    state.searched = false;
    searches += 1;
    clearTimeout(timer);
    if (term.trim() === '') {
      state.searching = false;
      return;
    }
    state.searching = true;
    timer = setTimeout(() => void search(term.trim()), searchDelayMilliseconds);
  }

  /** Stops a search that has not answered yet (the page is left). */
  function stop(): void {
    clearTimeout(timer);
    searches += 1;
    state.searching = false;
  }

  /** Searches the current text again at once (after a change made from a result). */
  async function again(): Promise<void> {
    if (state.term.trim() !== '') {
      await search(state.term.trim());
    }
  }

  return { state, input, stop, again };
}
