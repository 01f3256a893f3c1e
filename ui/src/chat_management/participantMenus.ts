// The participants screen's menus: "Actions for the chat participant" (profile, and for the
// creator on anyone but the creator "Remove from chat") and "Actions for the invitation".
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { translate } from '@/app/i18n';

export type ParticipantAction = 'profile' | 'remove';
export type InvitationAction = 'userInfo' | 'cancelInvitation';

async function choose<A extends string>(header: string, entries: readonly A[], prefix: string): Promise<A | null> {
  defineActionSheet();
  const sheet = await actionSheetController.create({
    header: translate(header),
    buttons: [
      ...entries.map((entry) => ({
        text: translate(`chatManagement.participants.actions.${entry}`),
        role: entry === 'remove' || entry === 'cancelInvitation' ? 'destructive' : undefined,
        data: entry,
        htmlAttributes: { 'data-testid': `${prefix}-${entry}` },
      })),
      { text: translate('components.dialogs.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<A>();
  return data ?? null;
}

export const chooseParticipantAction = (removable: boolean): Promise<ParticipantAction | null> =>
  choose<ParticipantAction>('chatManagement.participants.userMenu', removable ? ['profile', 'remove'] : ['profile'], 'participant-action');

export const chooseInvitationAction = (): Promise<InvitationAction | null> =>
  choose<InvitationAction>('chatManagement.participants.invitationMenu', ['userInfo', 'cancelInvitation'], 'invitation-action');
