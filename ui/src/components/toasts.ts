// Short notices at the bottom of the page: five seconds unless told otherwise.
import { toastController } from '@ionic/vue';

export const toastDuration = 5000;

export async function showToast(message: string, duration = toastDuration): Promise<void> {
  const toast = await toastController.create({ message, duration, position: 'bottom' });
  await toast.present();
}
