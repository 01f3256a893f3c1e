// The poll entries of a poll message's menu (and of the polls management rows): which ones the
// core offers, the sheet that shows them, and deleting a poll after the user confirms.
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { translate } from '@/app/i18n';
import { polls } from '@/core/polls';
import { confirmAction } from '@/components/dialogs';

export type PollAction = 'deletePoll' | 'editOptions' | 'viewResults';

const known: readonly PollAction[] = ['deletePoll', 'editOptions', 'viewResults'];

/** The catalogue key of an entry's text. */
export const pollActionText = (action: PollAction): string => `polls.actions.${action}`;

/** The poll entries the core offers for a poll message of the chat (for the message menu). */
export async function pollMenuEntries(chatId: string, voted: boolean, signal?: AbortSignal): Promise<PollAction[]> {
  const menu = await polls.menu({ chatId, voted }, { signal });
  return menu.entries.filter((entry): entry is PollAction => (known as readonly string[]).includes(entry));
}

/** Shows `entries` as an action sheet under `header`; the chosen one, or null ("Cancel"). */
export async function choosePollAction(header: string, entries: PollAction[]): Promise<PollAction | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header,
    buttons: [
      ...entries.map((entry) => ({
        text: translate(pollActionText(entry)),
        role: entry === 'deletePoll' ? 'destructive' : undefined,
        data: entry,
        htmlAttributes: { 'data-testid': `poll-action-${entry}` },
      })),
      { text: translate('components.dialogs.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data, role } = await sheet.onDidDismiss<PollAction>();
  return role === 'cancel' || role === 'backdrop' || data === undefined ? null : data;
}

/** Deletes the poll once the user confirms; false when they did not. */
export async function deletePollConfirmed(chatId: string, pollId: string, messageId: number | undefined, signal?: AbortSignal): Promise<boolean> {
  if (!(await confirmAction(translate('polls.delete.confirm'), translate('polls.actions.deletePoll')))) {
    return false;
  }
  await polls.delete({ chatId, pollId, messageId }, { signal });
  return true;
}
