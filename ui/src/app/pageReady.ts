import { onMounted } from 'vue';

/** Marks the document once the named page has mounted; the host's smoke test waits for it. */
export function usePageReady(routeName: string): void {
  onMounted(() => {
    document.documentElement.dataset.pageReady = routeName;
  });
}
