// Whether the window is wide enough for two panels (the list beside the conversation).
import { onBeforeUnmount, ref, type Ref } from 'vue';

export const wideWindowQuery = '(min-width: 992px)';

export function useWideWindow(): Ref<boolean> {
  const query = typeof window.matchMedia === 'function' ? window.matchMedia(wideWindowQuery) : null;
  const wide = ref(query?.matches ?? false);
  const onChange = (event: MediaQueryListEvent) => (wide.value = event.matches);
  query?.addEventListener('change', onChange);
  onBeforeUnmount(() => query?.removeEventListener('change', onChange));
  return wide;
}
