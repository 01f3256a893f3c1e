// Opting the push subscription in, once the person answered the request to allow notifications.
import { debugLog } from '@/app/debugLog';

interface OptInSdk {
  User?: { PushSubscription?: { optIn?: () => Promise<void> } };
}
type PushQueue = Array<(sdk: OptInSdk) => void | Promise<void>>;
type PushWindow = Window & { OneSignalDeferred?: PushQueue };

/** Opts the push subscription in once the SDK is there; without the SDK nothing happens. */
export function optInToPush(win: Window = window): void {
  const queue = (win as PushWindow).OneSignalDeferred;
  if (!queue) {
    debugLog('The push service is not installed', 'Push opt-in');
    return;
  }
  queue.push(async (sdk) => {
    try {
      await sdk.User?.PushSubscription?.optIn?.();
    } catch (error) {
      debugLog(error, 'Push opt-in failed');
    }
  });
}
