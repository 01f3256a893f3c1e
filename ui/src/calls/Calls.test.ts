import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { callPath, openCallOf, runCallAction } from './callActions';
import { createCallHistory, withoutCall } from './Calls.state';
import { callDay, callRow } from './testRows.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const went: string[] = [];
vi.mock('@/app/navigation', () => ({ navigate: (path: string) => went.push(path) }));

const screen = () => ({ signal: new AbortController().signal });

describe('call history', () => {
  beforeEach(() => {
    fakeCore.reset();
    went.length = 0;
  });

  it('shows the loaded days and keeps them when a later load fails', async () => {
    const days = [callDay('2026-12-16', callRow('1')), callDay('2026-12-15', callRow('2'))];
    fakeCore.answers.set('calls.history', () => ({ days }));
    const history = createCallHistory(screen());
    await history.load();
    expect(history.state).toEqual({ days, loaded: true });
    fakeCore.answers.set('calls.history', () => Promise.reject(new Error('offline')));
    await history.load();
    expect(history.state.days).toEqual(days);
  });

  it('drops a removed record from its day, the day with it when it was the last, and ignores a load under way', async () => {
    const days = [callDay('2026-12-16', callRow('1'), callRow('2')), callDay('2026-12-15', callRow('3'))];
    expect(withoutCall(days, '3').map((day) => day.day)).toEqual(['2026-12-16']);
    expect(withoutCall(days, '1')[0]?.rows.map((row) => row.callId)).toEqual(['2']);

    let release: () => void = () => {};
    fakeCore.answers.set('calls.history', () => new Promise((resolve) => (release = () => resolve({ days }))));
    const history = createCallHistory(screen());
    history.state.days = days;
    const load = history.load();
    history.removed('3');
    release();
    await load;
    expect(history.state.days.map((day) => day.day)).toEqual(['2026-12-16']);
  });

  it('clears the list only once the core cleared the history', async () => {
    fakeCore.answers.set('calls.clearHistory', () => Promise.reject(new Error('refused')));
    const history = createCallHistory(screen());
    history.state.days = [callDay('2026-12-16', callRow('1'))];
    await expect(history.clear()).rejects.toThrow('refused');
    expect(history.state.days).toHaveLength(1);
    fakeCore.answers.set('calls.clearHistory', () => ({}));
    await history.clear();
    expect(history.state.days).toEqual([]);
  });
});

describe('call record actions', () => {
  beforeEach(() => {
    fakeCore.reset();
    went.length = 0;
    fakeCore.answers.set('calls.newRoom', () => ({ crn: 'call_9_me_new' }));
    fakeCore.answers.set('calls.remove', () => ({}));
  });

  it.each([
    [{}, '/calls/call'],
    [{ from: 'bob', crn: 'call_1' }, '/calls/call?from=bob&crn=call_1'],
    [{ to: 'bob,carol', crn: 'c' }, '/calls/call?to=bob%2Ccarol&crn=c'],
    [{ crn: 'c', users: 'me,bob', to: '' }, '/calls/call?crn=c&users=me%2Cbob'],
  ])('addresses the call screen for %j', (query, path) => {
    expect(callPath(query)).toBe(path);
  });

  it('rejoins a running call in its room and calls back in a fresh one', async () => {
    await openCallOf(callRow('1', { kind: 'active', route: { crn: 'call_1_bob_x', users: 'bob,me' } }), screen());
    await openCallOf(callRow('2', { route: { to: 'bob,carol' } }), screen());
    expect(went).toEqual(['/calls/call?crn=call_1_bob_x&users=bob%2Cme', '/calls/call?to=bob%2Ccarol&crn=call_9_me_new']);
    expect(fakeCore.callsOf('calls.newRoom')).toHaveLength(1);
  });

  it.each([
    ['details', 'details', []],
    ['remove', 'removed', ['calls.remove']],
    ['cancel', 'none', []],
  ] as const)('%s answers %s', async (action, outcome, methods) => {
    expect(await runCallAction(action, callRow('7'), screen())).toBe(outcome);
    expect(fakeCore.calls.map((call) => call.method)).toEqual(methods);
  });
});
