// The customization screen's state: the stored background (an owned image's link or a colour),
// the pick (an image, tapped again to unpick, or a colour), "Apply" enabled when the pick differs
// from the stored value, and "Reset" storing an empty value. Nothing is sent to the server.
import { computed, reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement, type Background } from '@/core/chat_management';
import { reportFailure } from './report';

/** The colour input's value while no colour is picked. */
export const defaultColour = '#ffffff';

export interface ChatCustomizationState {
  stored: string;
  backgrounds: Background[];
  pickedImage: string;
  /** The picked colour, empty while none is. */
  colour: string;
  loaded: boolean;
}

/** What Apply would store: the picked image, else the colour. */
export const pickedValue = (state: Pick<ChatCustomizationState, 'pickedImage' | 'colour'>): string => state.pickedImage || state.colour;

export function createChatCustomization(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatCustomizationState>({ stored: '', backgrounds: [], pickedImage: '', colour: '', loaded: false });
  const canApply = computed(() => pickedValue(state) !== state.stored);

  function showStored(value: string): void {
    state.stored = value;
    const isImage = state.backgrounds.some((background) => background.image === value);
    state.pickedImage = isImage ? value : '';
    state.colour = isImage ? '' : value;
  }

  async function load(): Promise<void> {
    try {
      const answer = await chatManagement.customization({ chatId }, { signal: screen.signal });
      state.backgrounds = answer.backgrounds;
      showStored(answer.current);
    } catch (error) {
      reportFailure(error, 'chatManagement.customization');
    } finally {
      state.loaded = true;
    }
  }

  function pickImage(image: string): void {
    state.pickedImage = state.pickedImage === image ? '' : image;
  }

  function pickColour(colour: string): void {
    state.pickedImage = '';
    state.colour = colour;
  }

  async function store(value: string): Promise<void> {
    try {
      await chatManagement.setBackground({ chatId, value }, { signal: screen.signal });
      showStored(value);
    } catch (error) {
      reportFailure(error, 'chatManagement.setBackground');
    }
  }

  const apply = (): Promise<void> => (canApply.value ? store(pickedValue(state)) : Promise.resolve());
  const reset = (): Promise<void> => store('');

  return { state, canApply, load, pickImage, pickColour, apply, reset };
}
