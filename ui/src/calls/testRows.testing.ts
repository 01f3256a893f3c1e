// Call records and screens for the calls screens' tests.
import type { CallDay, CallRow, CallScreen } from '@/core/calls';

export function callRow(callId: string, overrides: Partial<CallRow> = {}): CallRow {
  return {
    callId,
    roomName: `call_1_me_${callId}`,
    kind: 'outgoing',
    others: [{ username: 'bob', fullname: '', avatar: '', isSelf: false }],
    avatars: [''],
    time: 1_700_000_000,
    timeLabel: '10:00',
    durationLabel: '00:01:00',
    menu: [{ action: 'callBack' }, { action: 'details' }, { action: 'remove' }, { action: 'cancel' }],
    route: { to: 'bob' },
    ...overrides,
  };
}

export function callDay(day: string, ...rows: CallRow[]): CallDay {
  return { day, label: day, rows };
}

export function callScreen(overrides: Partial<CallScreen> = {}): CallScreen {
  return {
    mode: 'rejoin',
    roomName: 'call_1_bob_abc',
    others: ['bob'],
    label: '@bob',
    meeting: { configured: true, domain: 'meet.test', scriptUrl: 'http://meet.test/external_api.js', options: { roomName: 'call_1_bob_abc' } },
    ...overrides,
  };
}
