import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as navigation from '@/app/navigation';
import { fakeCore } from '@/core/fakeCore.testing';
import { createScreenLifecycle } from '@/app/screenLifecycle';
import { CoreError } from '@/core';
import { createSessions, pollMilliseconds, type SessionRecord, type SessionSplit } from './SessionManagement.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const session = (id: number, fields: Partial<SessionRecord> = {}): SessionRecord => ({
  session_id: id,
  name: `session ${id}`,
  ip: `10.0.0.${id}`,
  is_online: false,
  last_online: 1_700_000_000 + id,
  current_session: false,
  ...fields,
});

const current = session(1, { current_session: true, is_online: true });
const laptop = session(2);
const phone = session(3, { is_online: true });
const split = (...others: SessionRecord[]): SessionSplit => ({ current, others });

describe('sessions screen', () => {
  let replaced: string[];

  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('dates.format', (params) => ({
      labels: (params.items as { value: number }[]).map((item) => `at ${item.value}`),
    }));
    replaced = [];
    vi.spyOn(navigation, 'replace').mockImplementation((path) => void replaced.push(path));
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function openScreen(first: SessionSplit = split(laptop, phone)) {
    fakeCore.answers.set('sessions.list', () => first);
    const screen = createSessions({ signal: new AbortController().signal });
    await screen.load(false);
    return screen;
  }

  it('shows the current session apart and labels the last time the offline ones were seen', async () => {
    const screen = await openScreen();
    expect(fakeCore.callsOf('sessions.list')[0]?.params).toEqual({ fetch: false });
    expect(screen.state.current).toEqual(current);
    expect(screen.state.others).toEqual([laptop, phone]);
    await vi.waitFor(() => expect(screen.state.lastOnlineLabels).toEqual({ '2': 'at 1700000002' }));
    expect(fakeCore.callsOf('dates.format')[0]?.params).toEqual({ items: [{ kind: 'fullDateTime', value: 1_700_000_002 }] });
  });

  it('fetches every 3 seconds while the page is entered, stops when it is left and resumes on entering', async () => {
    vi.useFakeTimers();
    fakeCore.answers.set('sessions.list', () => split(laptop, phone));
    const lifecycle = createScreenLifecycle();
    const screen = createSessions(lifecycle);
    lifecycle.whileEntered(() => void screen.load(false));
    lifecycle.poll(pollMilliseconds, () => screen.load(true));
    const fetches = () => fakeCore.callsOf('sessions.list').filter((call) => call.params.fetch === true).length;

    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(0);
    expect(fakeCore.callsOf('sessions.list').map((call) => call.params)).toEqual([{ fetch: false }]);
    fakeCore.answers.set('sessions.list', () => split(laptop));
    await vi.advanceTimersByTimeAsync(pollMilliseconds - 1);
    expect(fetches()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetches()).toBe(1);
    expect(screen.state.others).toEqual([laptop]);
    await vi.advanceTimersByTimeAsync(pollMilliseconds);
    expect(fetches()).toBe(2);

    // Another page pushed over it: no fetch while it is hidden, and its calls' signal is aborted.
    const signalWhileShown = fakeCore.callsOf('sessions.list').at(-1)?.signal;
    lifecycle.leave();
    expect(signalWhileShown?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(pollMilliseconds * 3);
    expect(fetches()).toBe(2);

    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(pollMilliseconds);
    expect(fetches()).toBe(3);
    expect(fakeCore.callsOf('sessions.list').at(-1)?.signal?.aborted).toBe(false);

    lifecycle.destroy();
    lifecycle.enter();
    await vi.advanceTimersByTimeAsync(pollMilliseconds * 3);
    expect(fetches()).toBe(3);
  });

  it('closing another session only shortens the list; closing the current one goes to /out', async () => {
    const screen = await openScreen();
    fakeCore.answers.set('sessions.close', () => ({ closedCurrent: false }));
    await screen.close(laptop);
    expect(fakeCore.callsOf('sessions.close')[0]?.params).toEqual({ sessionId: 2 });
    expect(screen.state.others).toEqual([phone]);
    expect(replaced).toEqual([]);

    fakeCore.answers.set('sessions.close', () => ({ closedCurrent: true }));
    await screen.close(current);
    expect(replaced).toEqual(['/out']);
  });

  it('failed calls leave the list unchanged', async () => {
    const screen = await openScreen();
    const refused = () => Promise.reject(new CoreError(-32000, 'refused', 500, null));
    for (const method of ['sessions.close', 'sessions.closeOthers', 'sessions.rename', 'sessions.list'] as const) {
      fakeCore.answers.set(method, refused);
    }
    await screen.close(laptop);
    await screen.closeOthers();
    await screen.rename(laptop, 'New');
    await screen.load(true);
    expect(screen.state.others).toEqual([laptop, phone]);
    expect(replaced).toEqual([]);
  });

  it('closing all others keeps only the current session', async () => {
    const screen = await openScreen();
    fakeCore.answers.set('sessions.closeOthers', () => ({}));
    await screen.closeOthers();
    expect(screen.state).toMatchObject({ current, others: [] });
  });

  it('a renamed session shows the name the service answered, in the list fetched again', async () => {
    const screen = await openScreen();
    fakeCore.answers.set('sessions.rename', () => ({ ...split({ ...laptop, name: 'stale' }, phone), name: 'Laptop' }));
    await screen.rename(laptop, ' Laptop ');
    expect(fakeCore.callsOf('sessions.rename')[0]?.params).toEqual({ sessionId: 2, name: ' Laptop ' });
    expect(screen.state.others.map((shown) => shown.name)).toEqual(['Laptop', 'session 3']);
  });

  it('a list fetched across a rename or a close does not bring back what it changed', async () => {
    for (const change of ['rename', 'close'] as const) {
      fakeCore.reset();
      const screen = await openScreen();
      let answerPoll: (value: SessionSplit) => void = () => undefined;
      fakeCore.answers.set('sessions.list', () => new Promise<SessionSplit>((resolve) => (answerPoll = resolve)));
      const poll = screen.load(true);
      if (change === 'rename') {
        fakeCore.answers.set('sessions.rename', () => ({ ...split({ ...laptop, name: 'Laptop' }, phone), name: 'Laptop' }));
        await screen.rename(laptop, 'Laptop');
      } else {
        fakeCore.answers.set('sessions.close', () => ({ closedCurrent: false }));
        await screen.close(laptop);
      }
      answerPoll(split(laptop, phone));
      await poll;
      const expected = change === 'rename' ? ['Laptop', 'session 3'] : ['session 3'];
      expect(screen.state.others.map((shown) => shown.name), change).toEqual(expected);

      // The next fetch shows the list again.
      fakeCore.answers.set('sessions.list', () => split(phone));
      await screen.load(true);
      expect(screen.state.others.map((shown) => shown.name), change).toEqual(['session 3']);
    }
  });
});
