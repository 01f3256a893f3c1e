// What a call record's menu entries do, for the history and the search: "Rejoin" and "Call back"
// open the call screen, "Remove from call history" removes the record; "Details" is shown by the
// screen itself.
import { defineCustomElement as defineActionSheet } from '@ionic/core/components/ion-action-sheet.js';
import { actionSheetController } from '@ionic/core/components';
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { calls, type CallRoute, type CallRow, type CallRowAction } from '@/core/calls';

export type CallAction = CallRowAction['action'];

/** The call screen's address for a query; empty parts are left out. */
export function callPath(query: CallRoute & { from?: string }): string {
  const parts = (['from', 'to', 'crn', 'users'] as const).flatMap((key) => {
    const value = query[key];
    return value ? [`${key}=${encodeURIComponent(value)}`] : [];
  });
  return `/calls/call${parts.length > 0 ? `?${parts.join('&')}` : ''}`;
}

/** Opens the call screen for a record: a running call is joined, another one called back in a fresh room. */
export async function openCallOf(row: CallRow, screen: ScreenSignal): Promise<void> {
  if (row.route.crn) {
    navigate(callPath({ crn: row.route.crn, users: row.route.users }));
    return;
  }
  const { crn } = await calls.newRoom({}, { signal: screen.signal });
  navigate(callPath({ to: row.route.to, crn }));
}

export type ActionOutcome = 'removed' | 'details' | 'none';

/** Runs a record's menu entry other than cancel; the screen shows the details and drops a removed row. */
export async function runCallAction(action: CallAction, row: CallRow, screen: ScreenSignal): Promise<ActionOutcome> {
  switch (action) {
    case 'rejoin':
    case 'callBack':
      await openCallOf(row, screen);
      return 'none';
    case 'details':
      return 'details';
    case 'remove':
      await calls.remove({ callId: row.callId }, { signal: screen.signal });
      return 'removed';
    case 'cancel':
      return 'none';
  }
}

/** The record's menu as an action sheet; null when it was cancelled. */
export async function chooseCallAction(row: CallRow): Promise<CallAction | null> {
  defineActionSheet();
  const entries = row.menu.filter((entry) => entry.action !== 'cancel');
  const sheet = await actionSheetController.create({
    header: translate('calls.row.menu'),
    buttons: [
      ...entries.map((entry) => ({
        text: translate(`calls.row.${entry.action}`),
        role: entry.action === 'remove' ? 'destructive' : undefined,
        data: entry.action,
        htmlAttributes: { 'data-testid': `call-action-${entry.action}` },
      })),
      { text: translate('calls.row.cancel'), role: 'cancel' },
    ],
  });
  await sheet.present();
  const { data } = await sheet.onDidDismiss<CallAction>();
  return data ?? null;
}

