// The search in one chat over the core's chatSearch.search: every change of the term clears the
// results and, after a quiet half second, searches for a non-blank term, oldest first when the
// address asks for it, kept to the chosen filter. Only the answer to the latest search is shown.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chatSearch, type FoundMessage } from '@/core/message_actions';

export const searchDelayMilliseconds = 500;

export type SearchFilter = 'all' | 'files' | 'links' | 'users';

export interface ChatSearchState {
  term: string;
  filter: SearchFilter;
  searching: boolean;
  searched: boolean;
  results: FoundMessage[];
}

export function createChatSearch(screen: ScreenSignal, chatId: string, oldestFirst: boolean) {
  const state = reactive<ChatSearchState>({ term: '', filter: 'all', searching: false, searched: false, results: [] });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searches = 0;

  async function search(): Promise<void> {
    const term = state.term.trim();
    if (term === '') {
      return;
    }
    const search = ++searches;
    state.searching = true;
    try {
      const answer = await chatSearch.search({ chatId, term, oldestFirst, filter: state.filter }, { signal: screen.signal });
      if (search === searches) {
        state.results = answer.results;
        state.searched = true;
      }
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'chatSearch.search');
      }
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
    state.searching = term.trim() !== '';
    if (state.searching) {
      timer = setTimeout(() => void search(), searchDelayMilliseconds);
    }
  }

  /** Another filter: the results are searched again. */
  async function choose(filter: SearchFilter): Promise<void> {
    state.filter = filter;
    await search();
  }

  /** A result deleted from its menu shows as deleted. */
  function deleted(messageId: number): void {
    state.results = state.results.map((result) => (result.messageId === messageId ? { ...result, kind: 'deleted', html: '', media: null } : result));
  }

  function reacted(messageId: number, reactions: unknown): void {
    state.results = state.results.map((result) => (result.messageId === messageId ? { ...result, reactions } : result));
  }

  /** Stops a search that has not started yet (the page is left). */
  function stop(): void {
    clearTimeout(timer);
    searches += 1;
    state.searching = false;
  }

  return { state, input, search, choose, deleted, reacted, stop };
}
