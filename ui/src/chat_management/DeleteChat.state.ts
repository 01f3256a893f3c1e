// Deleting a chat after "Yes": progress while the call runs; success opens the chat list as a new
// root, a failure keeps the screen with its notice.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement } from '@/core/chat_management';
import { failureText, reportFailure } from './report';

export function createDeleteChat(screen: ScreenSignal, chatId: string, deleted: () => void) {
  const state = reactive({ busy: false, failure: '' });

  async function confirm(): Promise<void> {
    if (state.busy) {
      return;
    }
    state.busy = true;
    state.failure = '';
    try {
      await chatManagement.delete({ chatId }, { signal: screen.signal });
      deleted();
    } catch (error) {
      if (reportFailure(error, 'chatManagement.delete')) {
        state.failure = failureText(error);
      }
    } finally {
      state.busy = false;
    }
  }

  return { state, confirm };
}
