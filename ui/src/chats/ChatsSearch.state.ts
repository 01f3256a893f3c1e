// The chat search's state over the core's chats.search: every change of the term clears the
// results and, after a quiet half second, searches for a non-blank term. Only the answer to the
// latest term is shown.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chats, type ChatRow } from '@/core/chats';
import { runChatAction, type ActionName, type Refresh } from './chatActions';

export const searchDelayMilliseconds = 500;

export interface ChatsSearchState {
  term: string;
  searching: boolean;
  searched: boolean;
  personal: ChatRow[];
  public: ChatRow[];
}

export function createChatsSearch(screen: ScreenSignal) {
  const state = reactive<ChatsSearchState>({ term: '', searching: false, searched: false, personal: [], public: [] });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searches = 0;

  async function search(term: string): Promise<void> {
    const search = ++searches;
    try {
      const answer = await chats.search({ term }, { signal: screen.signal });
      if (search !== searches) {
        return;
      }
      state.personal = answer.personal;
      state.public = answer.public;
      state.searched = true;
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'chats.search');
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
    state.personal = [];
    state.public = [];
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

  /** Stops a search that has not started yet (the page is left). */
  function stop(): void {
    clearTimeout(timer);
    searches += 1;
    state.searching = false;
  }

  /** Runs a result's menu entry; the results are searched again when the entry changed something. */
  async function act(action: ActionName, row: ChatRow): Promise<Refresh> {
    const refresh = await runChatAction(action, row, screen);
    if ((refresh === 'changed' || refresh === 'full') && state.term.trim() !== '') {
      await search(state.term.trim());
    }
    return refresh;
  }

  return { state, input, stop, act };
}
