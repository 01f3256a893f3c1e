import { ref } from 'vue';
import { app, type AppStartResult } from '@/core/app';

export type CoreInfo = AppStartResult;

/** What the core reported when the UI started; null until it answers. */
export const coreInfo = ref<CoreInfo | null>(null);

/**
 * Tells the core about this web view (languages, user agent, the page's host name, which with the
 * stored debug mode decides whether the core writes debug lines) and keeps what it answers.
 */
export async function startCore(): Promise<CoreInfo> {
  const info = await app.start({
    languages: [...navigator.languages],
    userAgent: navigator.userAgent,
    host: window.location.hostname,
  });
  coreInfo.value = info;
  document.documentElement.dataset.coreVersion = info.version;
  return info;
}
