// The create-chat form: personal or public (from the address's `personal` query), the P2P item
// reflecting the setting (it does not change creation), Secure, the participants picked in the
// contact picker, name and description within their limits, and the avatar link (empty until
// uploads exist). Create is enabled by the form's rule; the busy mark is cleared on every path,
// and the new chat opens in place of the form.
import { computed, reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { settings } from '@/core/app';
import { chats } from '@/core/chats';
import { failureText, reportFailure } from './report';

export const nameLimit = 50;
export const descriptionLimit = 300;
export const p2pSettingKey = 'stored_settings_createP2PChats';

export interface CreateForm {
  personal: boolean;
  p2p: boolean;
  secure: boolean;
  participants: string[];
  name: string;
  description: string;
  /** The uploaded avatar's link; the avatar step (photo, gallery, editor) arrives with uploads. */
  avatar: string;
}

export interface CreateChatState extends CreateForm {
  busy: boolean;
  /** Catalogue key of the last failure, or empty. */
  failure: string;
}

/** The address query `personal`: "true" makes the chat personal; without it the chat is public. */
export function personalFromQuery(value: unknown): boolean {
  return value === 'true';
}

/** Create is enabled for a personal chat with at least one participant, or a public one with a name and a description. */
export function canCreate(form: Pick<CreateForm, 'personal' | 'participants' | 'name' | 'description'>): boolean {
  if (form.personal) {
    return form.participants.length > 0;
  }
  return form.name.trim() !== '' && form.description.trim() !== '';
}

export function createCreateChat(screen: ScreenSignal, personal: boolean, opened: (chatId: string) => void) {
  const state = reactive<CreateChatState>({
    personal,
    p2p: false,
    secure: false,
    participants: [],
    name: '',
    description: '',
    avatar: '',
    busy: false,
    failure: '',
  });
  const enabled = computed(() => !state.busy && canCreate(state));

  async function loadP2pSetting(): Promise<void> {
    try {
      const { value } = await settings.get({ key: p2pSettingKey }, { signal: screen.signal });
      state.p2p = value === true;
    } catch (error) {
      reportFailure(error, 'settings.get');
    }
  }

  function addParticipants(usernames: readonly string[]): void {
    state.participants = [...new Set([...state.participants, ...usernames])];
  }

  function removeParticipant(username: string): void {
    state.participants = state.participants.filter((name) => name !== username);
  }

  function clear(): void {
    Object.assign(state, { participants: [], name: '', description: '', avatar: '', secure: false });
  }

  async function create(): Promise<void> {
    if (!enabled.value) {
      return;
    }
    state.busy = true;
    state.failure = '';
    try {
      const { chatId } = await chats.create(
        {
          name: state.name.trim(),
          description: state.description.trim(),
          avatar: state.avatar,
          participants: state.personal ? [...state.participants] : [],
          isPublic: !state.personal,
          isSecure: state.personal && state.secure,
        },
        { signal: screen.signal },
      );
      clear();
      opened(chatId);
    } catch (error) {
      if (reportFailure(error, 'chats.create')) {
        state.failure = failureText(error);
      }
    } finally {
      state.busy = false;
    }
  }

  return { state, enabled, loadP2pSetting, addParticipants, removeParticipant, create };
}
