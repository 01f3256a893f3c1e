// The profile background: a purchased image (picking the chosen one again leaves none chosen) or a
// colour. It is kept on this device only.
import { computed, reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { profile } from '@/core/account';

export interface BackgroundImage {
  id: string;
  name: string;
  /** The image's address, which is what is stored when it is chosen. */
  image: string;
}

export interface CustomizationState {
  loaded: boolean;
  /** The stored background: empty, a colour, or an image address. */
  current: string;
  purchased: BackgroundImage[];
  /** The chosen image, if any. */
  selectedImage: string | null;
  /** The colour of the picker. */
  colour: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** Whether a stored background is an image rather than a colour. */
export function isImageBackground(value: string): boolean {
  return value.includes('https://');
}

/** The purchased background products as images: the product file, else its cover. */
export function backgroundImages(purchased: unknown): BackgroundImage[] {
  if (!Array.isArray(purchased)) {
    return [];
  }
  return purchased.flatMap((product: Record<string, unknown>) => {
    const files = (product?.files ?? {}) as Record<string, unknown>;
    const media = (product?.media_content ?? {}) as Record<string, unknown>;
    const image = text(product?.image) || text(files.file) || text(media.image);
    return image === '' ? [] : [{ id: text(product.id) || image, name: text(product.name), image }];
  });
}

export function createCustomization(screen: ScreenSignal) {
  const state = reactive<CustomizationState>({ loaded: false, current: '', purchased: [], selectedImage: null, colour: '' });

  const choice = computed(() => state.selectedImage ?? state.colour);
  const canApply = computed(() => state.loaded && choice.value !== state.current);

  function show(current: string): void {
    state.current = current;
    state.selectedImage = isImageBackground(current) ? current : null;
    state.colour = isImageBackground(current) ? '' : current;
  }

  async function load(): Promise<void> {
    try {
      const answer = await profile.backgrounds({}, { signal: screen.signal });
      state.purchased = backgroundImages(answer.purchased);
      show(typeof answer.current === 'string' ? answer.current : '');
      state.loaded = true;
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'profile.backgrounds');
      }
    }
  }

  function pick(image: string): void {
    state.selectedImage = state.selectedImage === image ? null : image;
  }

  function pickColour(colour: string): void {
    state.colour = colour;
    state.selectedImage = null;
  }

  async function store(value: string): Promise<void> {
    try {
      await profile.setBackground({ value }, { signal: screen.signal });
      show(value);
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'profile.setBackground');
      }
    }
  }

  return {
    state,
    choice,
    canApply,
    load,
    pick,
    pickColour,
    apply: () => (canApply.value ? store(choice.value) : Promise.resolve()),
    reset: () => store(''),
  };
}
