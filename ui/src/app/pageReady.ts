import { onMounted } from 'vue';

/** The event a page fires on its window once a screen has mounted; the detail is its route name. */
export const pageReadyEvent = 'corvexa-page-ready';

/**
 * Marks the document once the named page has mounted and tells whoever listens (the desktop host's
 * channel passes it on to the host, whose smoke test waits for it).
 */
export function usePageReady(routeName: string): void {
  onMounted(() => {
    document.documentElement.dataset.pageReady = routeName;
    window.dispatchEvent(new CustomEvent(pageReadyEvent, { detail: routeName }));
  });
}
