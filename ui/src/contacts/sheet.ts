// The menus of the contacts screens: an action sheet of entries and "Cancel", answering the
// chosen entry's name; and the notice that closes with one button.
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { defineCustomElement as defineAlert } from '@ionic/core/components/ion-alert.js';
import { actionSheetController, alertController } from '@ionic/core/components';
import { translate } from '@/app/i18n';

export interface SheetEntry<Name extends string> {
  name: Name;
  /** Catalogue key of the entry's text. */
  text: string;
  destructive?: boolean;
}

export async function chooseEntry<Name extends string>(header: string, entries: SheetEntry<Name>[]): Promise<Name | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header,
    buttons: [
      ...entries.map((entry) => ({
        text: translate(entry.text),
        role: entry.destructive ? 'destructive' : undefined,
        data: entry.name,
        htmlAttributes: { 'data-testid': `contacts-action-${entry.name}` },
      })),
      { text: translate('components.dialogs.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<Name>();
  return data ?? null;
}

export async function notice(header: string, message: string): Promise<void> {
  defineAlert();
  const alert = await alertController.create({
    header,
    message,
    buttons: [{ text: translate('contacts.addition.close'), role: 'cancel' }],
  });
  await alert.present();
  await alert.onDidDismiss();
}
