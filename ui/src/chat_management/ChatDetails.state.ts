// The details screen's state over chatManagement.details (stored copies first, fetched again every
// 10 s while the screen is shown). The Favorite and Muted toggles follow the record's current flag
// (not the toggle's new position); "Show in safe mode" keeps what the core answers (a failure
// changes nothing). Menu entries run like the chat menu's.
import { reactive } from 'vue';
import type { ScreenLifecycle } from '@/app/screenLifecycle';
import { chatManagement, type ChatDetails } from '@/core/chat_management';
import { chats } from '@/core/chats';
import { runChatAction, type Refresh } from '@/chats/chatActions';
import type { DetailsActionName } from './detailsMenu';
import { reportFailure } from './report';

export const detailsRefreshMilliseconds = 10_000;

export interface ChatDetailsState {
  details: ChatDetails | null;
  failed: boolean;
}

/** The details of `chatId`, loaded on every entering and fetched again every 10 s while entered. */
export function createChatDetails(screen: ScreenLifecycle, chatId: string) {
  const state = reactive<ChatDetailsState>({ details: null, failed: false });
  let loads = 0;

  async function load(reload: 'none' | 'full'): Promise<void> {
    const load = ++loads;
    try {
      const details = await chatManagement.details({ chatId, reload }, { signal: screen.signal });
      if (load === loads) {
        state.details = details;
        state.failed = false;
      }
    } catch (error) {
      if (reportFailure(error, 'chatManagement.details') && load === loads) {
        state.failed = state.details === null;
      }
    }
  }

  async function toggleFavorite(): Promise<void> {
    const details = state.details;
    if (!details) {
      return;
    }
    const favorite = !details.isFavorite;
    try {
      await chats.setFavorite({ chatId, favorite }, { signal: screen.signal });
      details.isFavorite = favorite;
    } catch (error) {
      reportFailure(error, 'chats.setFavorite');
    }
  }

  async function toggleMuted(): Promise<void> {
    const details = state.details;
    if (!details) {
      return;
    }
    const muted = !details.isMuted;
    try {
      await chats.setMuted({ chatId, muted }, { signal: screen.signal });
      details.isMuted = muted;
    } catch (error) {
      reportFailure(error, 'chats.setMuted');
    }
  }

  async function setSafeMode(shown: boolean): Promise<void> {
    const details = state.details;
    if (!details) {
      return;
    }
    try {
      const { isSafeMode } = await chatManagement.setSafeMode({ chatId, shown }, { signal: screen.signal });
      details.isSafeMode = isSafeMode;
    } catch (error) {
      reportFailure(error, 'chatManagement.setSafeMode');
    }
  }

  /** Runs a menu entry (or a button of the same name); reloads what changed. */
  async function act(action: DetailsActionName): Promise<Refresh> {
    if (action === 'cancel') {
      return 'nothing';
    }
    const refresh = await runChatAction(action, { chatId }, screen);
    if (refresh === 'changed' || refresh === 'full') {
      await load(refresh === 'full' ? 'full' : 'none');
    }
    return refresh;
  }

  screen.whileEntered(() => void load('none'));
  screen.poll(detailsRefreshMilliseconds, () => load('full'));

  return { state, load, toggleFavorite, toggleMuted, setSafeMode, act };
}
