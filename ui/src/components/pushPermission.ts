// The toast asking to allow push notifications; dismissing it opts the push subscription in.
import { defineCustomElement as defineToast } from '@ionic/core/components/ion-toast.js';
import { toastController } from '@ionic/core/components';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';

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

export async function askForPushPermission(): Promise<void> {
  defineToast();
  const toast = await toastController.create({
    message: translate('login.login.push_notification_toast'),
    position: 'top',
    buttons: [{ text: translate('login.login.push_notification_ok'), role: 'cancel' }],
  });
  await toast.present();
  void toast.onDidDismiss().then(() => optInToPush());
}
