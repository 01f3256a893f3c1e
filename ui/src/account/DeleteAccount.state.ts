// Deactivating the account: on success the core has dropped the tokens and names the page to load
// in full (the signed-out start).
import { ref } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { profile } from '@/core/account';

export function createDeleteAccount(screen: ScreenSignal, load: (path: string) => void = (path) => window.location.assign(path)) {
  const busy = ref(false);
  const failed = ref(false);

  async function deactivate(): Promise<void> {
    if (busy.value) {
      return;
    }
    busy.value = true;
    failed.value = false;
    try {
      const answer = await profile.deactivate({}, { signal: screen.signal });
      if (answer.deactivated) {
        load(answer.next ?? '/out');
        return;
      }
      failed.value = true;
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'profile.deactivate');
        failed.value = true;
      }
    } finally {
      busy.value = false;
    }
  }

  return { busy, failed, deactivate };
}
