// "Select attachment option": take a photo, choose files, or cancel.
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { translate } from '@/app/i18n';

export type AttachmentOption = 'photo' | 'files';

export async function chooseAttachmentOption(): Promise<AttachmentOption | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header: translate('attachments.composer.sheet'),
    buttons: [
      { text: translate('attachments.composer.takePhoto'), data: 'photo', htmlAttributes: { 'data-testid': 'attach-photo' } },
      { text: translate('attachments.composer.chooseFile'), data: 'files', htmlAttributes: { 'data-testid': 'attach-files' } },
      { text: translate('attachments.composer.cancel'), role: 'cancel', htmlAttributes: { 'data-testid': 'attach-cancel' } },
    ],
  });
  await sheet.present();
  const { data, role } = await sheet.onDidDismiss<AttachmentOption>();
  return role === 'cancel' || (data !== 'photo' && data !== 'files') ? null : data;
}
