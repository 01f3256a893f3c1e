import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import type { CallScreen } from '@/core/calls';
import { callQuery, createCall } from './Call.state';
import { callScreen } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const moves: string[] = [];
const effects = { toHistory: () => moves.push('/calls'), replaceAddress: (path: string) => moves.push(`address ${path}`) };
const screen = () => ({ signal: new AbortController().signal });
const sent = () => fakeCore.calls.map((call) => call.method);

function answering(answer: CallScreen): void {
  fakeCore.answers.set('calls.openScreen', () => answer);
}

describe('call screen', () => {
  beforeEach(() => {
    fakeCore.reset();
    moves.length = 0;
    for (const method of ['calls.openChannel', 'calls.closeChannel', 'calls.accept', 'calls.decline', 'calls.cancel', 'calls.meetingJoined'] as const) {
      fakeCore.answers.set(method, () => ({}));
    }
    fakeCore.answers.set('calls.meetingClosed', () => ({ duration: 12 }));
  });

  it.each([
    [{ from: 'bob', crn: 'c1', extra: 'x' }, { from: 'bob', crn: 'c1' }],
    [{ to: ['bob,carol', 'dave'], crn: '', users: 7 }, { to: 'bob,carol' }],
    [{}, {}],
  ])('passes only the known parameters of %j', (query, params) => {
    expect(callQuery(query)).toEqual(params);
  });

  it.each([
    ['incoming', { mode: 'incoming', caller: { username: 'bob', fullname: 'Bob B', avatar: '', isSelf: false } }, 'incoming', 'incoming', []],
    ['outgoing', { mode: 'outgoing', roomName: 'call_2_me_new' }, 'meeting', 'calling', ['address /calls/call?to=bob&crn=call_2_me_new']],
    ['rejoin', { mode: 'rejoin' }, 'meeting', 'meeting', []],
  ] as const)('opens an %s call: its view, its header and the channel of its room', async (_, answer, view, phase, moved) => {
    answering(callScreen(answer));
    const call = createCall(screen(), effects);
    await call.enter({ to: 'bob', crn: 'call_1_me_old' });
    expect([call.state.view, call.state.phase]).toEqual([view, phase]);
    expect(moves).toEqual(moved);
    // Opening the ringing view sends nothing but the channel.
    expect(sent()).toEqual(['calls.openScreen', 'calls.openChannel']);
    expect(fakeCore.callsOf('calls.openChannel')[0]?.params).toEqual({ roomName: call.state.roomName });
  });

  it('goes back to the history for an address that names no call, without opening a channel', async () => {
    answering(callScreen({ mode: 'none', roomName: '' }));
    const call = createCall(screen(), effects);
    await call.enter({ crn: 'c1' });
    expect(moves).toEqual(['/calls']);
    expect(sent()).toEqual(['calls.openScreen']);
  });

  it('closes the channel on leaving and opens it again on entering, without opening the call again', async () => {
    answering(callScreen({ mode: 'outgoing' }));
    const call = createCall(screen(), effects);
    await call.enter({ to: 'bob', crn: 'x' });
    call.leave();
    await call.enter({ to: 'bob', crn: 'x' });
    expect(sent()).toEqual(['calls.openScreen', 'calls.openChannel', 'calls.closeChannel', 'calls.openChannel']);
  });

  it.each([
    ['decline', 'calls.decline', ['/calls']],
    ['accept', 'calls.accept', []],
  ] as const)('%s sends %s for the room', async (step, method, moved) => {
    answering(callScreen({ mode: 'incoming', roomName: 'call_1_bob_r' }));
    const call = createCall(screen(), effects);
    await call.enter({ from: 'bob', crn: 'call_1_bob_r' });
    await call[step]();
    expect(fakeCore.callsOf(method).map((entry) => entry.params)).toEqual([{ roomName: 'call_1_bob_r' }]);
    expect(moves).toEqual(moved);
    if (step === 'accept') {
      expect([call.state.view, call.state.phase]).toEqual(['meeting', 'meeting']);
    } else {
      expect(call.state.roomName).toBe('');
      expect(fakeCore.callsOf('calls.closeChannel')).toHaveLength(1);
    }
  });

  it('stays on the ringing view when declining fails', async () => {
    answering(callScreen({ mode: 'incoming' }));
    fakeCore.answers.set('calls.decline', () => Promise.reject(new Error('offline')));
    const call = createCall(screen(), effects);
    await call.enter({ from: 'bob', crn: 'c' });
    await call.decline();
    expect([call.state.view, call.state.failed, moves]).toEqual(['incoming', true, []]);
  });

  it('cancels an outgoing call and goes back to the history', async () => {
    answering(callScreen({ mode: 'outgoing', roomName: 'call_2_me_new' }));
    const call = createCall(screen(), effects);
    await call.enter({ to: 'bob', crn: 'call_2_me_new' });
    await call.cancel();
    expect(fakeCore.callsOf('calls.cancel').map((entry) => entry.params)).toEqual([{ roomName: 'call_2_me_new' }]);
    expect(moves).toEqual(['/calls']);
  });

  it('reports the join and the close of the meeting, and leaves even when the close could not be sent', async () => {
    answering(callScreen({ mode: 'outgoing', roomName: 'r' }));
    const call = createCall(screen(), effects);
    await call.enter({ to: 'bob', crn: 'r' });
    await call.joined();
    expect(call.state.phase).toBe('meeting');
    fakeCore.answers.set('calls.meetingClosed', () => Promise.reject(new Error('offline')));
    await call.meetingClosed();
    expect(sent().filter((method) => method.startsWith('calls.meeting'))).toEqual(['calls.meetingJoined', 'calls.meetingClosed']);
    expect(moves).toEqual(['/calls']);
  });

  it('returns to the history, sending nothing, only when the server ended this room', async () => {
    answering(callScreen({ mode: 'rejoin', roomName: 'mine' }));
    const call = createCall(screen(), effects);
    await call.enter({ crn: 'mine', users: 'bob' });
    call.ended('another');
    expect(moves).toEqual([]);
    call.ended('mine');
    expect(moves).toEqual(['/calls']);
    expect(sent()).toEqual(['calls.openScreen', 'calls.openChannel', 'calls.closeChannel']);
  });

  it('takes the new participant label after adding people', async () => {
    answering(callScreen({ mode: 'rejoin', roomName: 'r' }));
    fakeCore.answers.set('calls.addParticipants', ({ usernames }) => ({ others: ['bob', ...usernames], label: '@bob, @carol' }));
    const call = createCall(screen(), effects);
    await call.enter({ crn: 'r', users: 'bob' });
    await call.addParticipants([]);
    await call.addParticipants(['carol']);
    expect(fakeCore.callsOf('calls.addParticipants').map((entry) => entry.params)).toEqual([{ roomName: 'r', usernames: ['carol'] }]);
    expect([call.state.others, call.state.label]).toEqual([['bob', 'carol'], '@bob, @carol']);
  });
});
