// The chat screen's state over the core's chats.screen: the chat, its participants, whether the
// call button shows and the chat menu, all decided in the core. Reloading pulses the children's
// reload type to "full" for one update cycle, as the conversation and the list expect.
import { nextTick, reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chats, type ChatScreen } from '@/core/chats';
import { runChatAction, type ActionName, type Refresh } from './chatActions';

export interface ChatScreenState {
  screen: ChatScreen | null;
  reloadType: 'none' | 'full';
}

export function createChatScreen(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatScreenState>({ screen: null, reloadType: 'none' });
  let loads = 0;

  async function load(reload: 'none' | 'full'): Promise<void> {
    const load = ++loads;
    try {
      const answer = await chats.screen({ chatId, reload }, { signal: screen.signal });
      if (load === loads) {
        state.screen = answer;
      }
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'chats.screen');
      }
    }
  }

  /** Fetches the header again and has both children reload everything. */
  async function reloadAll(): Promise<void> {
    state.reloadType = 'full';
    await Promise.all([load('full'), nextTick()]);
    state.reloadType = 'none';
  }

  async function act(action: ActionName): Promise<Refresh> {
    const chat = state.screen?.chat;
    if (!chat) {
      return 'nothing';
    }
    const refresh = await runChatAction(action, chat, screen);
    if (refresh === 'changed') {
      await load('none');
    } else if (refresh === 'full') {
      await reloadAll();
    }
    return refresh;
  }

  return { state, load, reloadAll, act };
}
