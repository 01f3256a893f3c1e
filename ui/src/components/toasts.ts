// Short notices at the bottom of the page: five seconds unless told otherwise.
import { defineCustomElement as defineToast } from '@ionic/core/components/ion-toast.js';
import { toastController } from '@ionic/core/components';

export const toastDuration = 5000;

export async function showToast(message: string, duration = toastDuration): Promise<void> {
  defineToast();
  const toast = await toastController.create({ message, duration, position: 'bottom' });
  await toast.present();
}
