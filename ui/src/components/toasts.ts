// Short news at the bottom of the page: five seconds unless told otherwise. One at a time: a new
// notice replaces the one still shown instead of stacking over it. Errors a person must act on
// are shown next to what they concern, not here.
import { defineCustomElement as defineToast } from '@ionic/core/components/ion-toast.js';
import { toastController } from '@ionic/core/components';

export const toastDuration = 5000;

let shown: HTMLIonToastElement | null = null;

export async function showToast(message: string, duration = toastDuration): Promise<void> {
  defineToast();
  const previous = shown;
  const toast = await toastController.create({ message, duration, position: 'bottom' });
  shown = toast;
  void toast.onDidDismiss().then(() => {
    if (shown === toast) {
      shown = null;
    }
  });
  await previous?.dismiss().catch(() => false);
  await toast.present();
}
