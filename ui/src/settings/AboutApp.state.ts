// The about screen: the version and the build's date from the core, and the addresses it links to
// (build settings).
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { about } from '@/core/app';

export const platforms = ['android', 'ios', 'macos', 'windows', 'linux'] as const;

const website = import.meta.env.VITE_WEBSITE_URL ?? '';

export const aboutLinks = {
  website,
  email: import.meta.env.VITE_SUPPORT_EMAIL ?? '',
  statusPage: import.meta.env.VITE_STATUS_PAGE_URL ?? '',
  download: (platform: string) => (website === '' ? '' : `${website}/download/${platform}`),
};

export function createAboutApp(screen: ScreenSignal) {
  const state = reactive({ version: '', lastUpdated: '' });

  async function load(): Promise<void> {
    try {
      const info = await about.info({}, { signal: screen.signal });
      state.version = info.version;
      state.lastUpdated = info.lastUpdated;
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'about.info');
      }
    }
  }

  return { state, load };
}
