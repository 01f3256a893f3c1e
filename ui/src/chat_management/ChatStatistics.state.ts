// The statistics of a chat (also shown on the delete screen): the stored copy first, fetched on
// a pull.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement, type Statistics } from '@/core/chat_management';
import { reportFailure } from './report';

export interface ChatStatisticsState {
  statistics: Statistics | null;
  failed: boolean;
}

export function createChatStatistics(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatStatisticsState>({ statistics: null, failed: false });

  async function load(reload: 'none' | 'full'): Promise<void> {
    try {
      state.statistics = await chatManagement.statistics({ chatId, reload }, { signal: screen.signal });
      state.failed = false;
    } catch (error) {
      if (reportFailure(error, 'chatManagement.statistics')) {
        state.failed = state.statistics === null;
      }
    }
  }

  return { state, load };
}
