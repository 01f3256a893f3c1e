// Polls management: the user's polls in the chat (the core's stored list, or fetched), pulled to
// fetch again; a row's actions change the list in place.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { polls, type PollRow } from '@/core/polls';

export interface ChatPollsState {
  rows: PollRow[];
  loaded: boolean;
  failed: boolean;
}

export function createChatPolls(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatPollsState>({ rows: [], loaded: false, failed: false });

  async function load(reload: boolean): Promise<void> {
    try {
      state.rows = await polls.list({ chatId, reload }, { signal: screen.signal });
      state.failed = false;
    } catch (error) {
      if (isNoResult(error)) {
        return;
      }
      debugLog(error instanceof Error ? error.message : error, 'polls.list');
      state.failed = true;
    } finally {
      state.loaded = true;
    }
  }

  function dropRow(pollId: string): void {
    state.rows = state.rows.filter((row) => row.pollId !== pollId);
  }

  function setOptions(pollId: string, options: PollRow['options']): void {
    state.rows = state.rows.map((row) => (row.pollId === pollId ? { ...row, options } : row));
  }

  return { state, load, dropRow, setOptions };
}
