// The edit screen's state: the chat's name, description and avatar as last loaded or applied, the
// values being edited, and "Apply" per field (creator only) when its value differs from the
// applied one. Every Apply sends all three; the answer becomes the applied values.
import { reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement, type ChatDetails } from '@/core/chat_management';
import { failureText, reportFailure } from './report';

export interface ChatValues {
  name: string;
  description: string;
  avatar: string;
}

export interface EditChatState {
  loaded: boolean;
  isCreator: boolean;
  saved: boolean;
  applied: ChatValues;
  edited: ChatValues;
  busy: boolean;
  failure: string;
}

const valuesOf = (details: ChatDetails): ChatValues => ({ name: details.name, description: details.description, avatar: details.avatar });

export function createEditChat(screen: ScreenSignal, chatId: string) {
  const empty = (): ChatValues => ({ name: '', description: '', avatar: '' });
  const state = reactive<EditChatState>({ loaded: false, isCreator: false, saved: false, applied: empty(), edited: empty(), busy: false, failure: '' });

  function take(details: ChatDetails): void {
    state.isCreator = details.isCreator;
    state.saved = details.saved;
    state.applied = valuesOf(details);
    state.edited = valuesOf(details);
    state.loaded = true;
  }

  async function load(reload: 'none' | 'full'): Promise<void> {
    try {
      take(await chatManagement.details({ chatId, reload }, { signal: screen.signal }));
    } catch (error) {
      reportFailure(error, 'chatManagement.details');
    }
  }

  /** Whether the field shows its "Apply" button. */
  function changed(field: keyof ChatValues): boolean {
    return state.isCreator && state.edited[field] !== state.applied[field];
  }

  async function apply(): Promise<void> {
    if (!state.isCreator || state.busy) {
      return;
    }
    state.busy = true;
    state.failure = '';
    try {
      const { name, description, avatar } = state.edited;
      const details = await chatManagement.edit({ chatId, name: name.trim(), description: description.trim(), avatar }, { signal: screen.signal });
      take(details);
    } catch (error) {
      if (reportFailure(error, 'chatManagement.edit')) {
        state.failure = failureText(error);
      }
    } finally {
      state.busy = false;
    }
  }

  return { state, load, changed, apply };
}
