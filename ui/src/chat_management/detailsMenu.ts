// The details menu "Actions for the chat": the core lists its entries in order; they are shown with
// the chat menu's texts ("Cancel" closes the sheet where the core puts it).
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { translate } from '@/app/i18n';
import type { DetailsAction } from '@/core/chat_management';
import { actionText } from '@/chats/chatActions';

export type DetailsActionName = DetailsAction['action'];

export async function chooseDetailsAction(entries: readonly DetailsAction[]): Promise<DetailsActionName | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header: translate('chatManagement.details.menu'),
    buttons: entries.map(({ action }) =>
      action === 'cancel'
        ? { text: translate('components.dialogs.cancel'), role: 'cancel', htmlAttributes: { 'data-testid': 'details-action-cancel' } }
        : {
            text: translate(actionText(action)),
            role: action === 'leave' || action === 'delete' ? 'destructive' : undefined,
            data: action,
            htmlAttributes: { 'data-testid': `details-action-${action}` },
          },
    ),
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<DetailsActionName>();
  return data ?? null;
}
