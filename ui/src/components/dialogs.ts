// The shared dialogs: the confirmation before a destructive step and the error notice.
import { defineCustomElement as defineAlert } from '@ionic/core/components/ion-alert.js';
import { alertController } from '@ionic/core/components';
import { translate } from '@/app/i18n';

/** True only when the confirm button closed the dialog. */
export async function confirmAction(message: string, confirmText: string): Promise<boolean> {
  defineAlert();
  const alert = await alertController.create({
    header: translate('components.confirm-action.action_confirmation'),
    message,
    buttons: [
      { text: translate('components.dialogs.cancel'), role: 'cancel' },
      { text: confirmText, role: 'confirm' },
    ],
  });
  await alert.present();
  const { role } = await alert.onDidDismiss();
  return role === 'confirm';
}

/** Shows `message` under "Error"; false once closed. */
export async function errorNotice(message: string): Promise<boolean> {
  defineAlert();
  const alert = await alertController.create({
    header: translate('components.dialogs.error'),
    message,
    buttons: [{ text: translate('components.dialogs.cancel'), role: 'cancel' }],
  });
  await alert.present();
  await alert.onDidDismiss();
  return false;
}
