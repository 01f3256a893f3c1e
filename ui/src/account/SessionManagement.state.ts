// The sessions screen's state and actions over the core's sessions.* methods: the list split into
// the current session and the others, fetched again every pollMilliseconds while the screen is
// shown (the screen's lifecycle runs that poll).
// A failed call leaves the list as it was. A change made here (rename, close) outdates every list
// fetch already on its way: such an answer may predate the change and is dropped.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { replace } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { sessions } from '@/core/account';
import { dates } from '@/core/dates';

export type SessionId = string | number;

export interface SessionRecord {
  session_id: SessionId;
  name: string;
  ip: string;
  is_online: boolean;
  /** Unix seconds. */
  last_online: number | null;
  current_session: boolean;
}

export interface SessionSplit {
  current: SessionRecord | null;
  others: SessionRecord[];
}

export interface SessionsState extends SessionSplit {
  loaded: boolean;
  /** The full date-time labels of the others' last_online, by session id. */
  lastOnlineLabels: Record<string, string>;
}

export const pollMilliseconds = 3000;

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

/** The screen's state and actions; its calls carry the screen's signal of the moment. */
export function createSessions(screen: ScreenSignal) {
  const state = reactive<SessionsState>({ current: null, others: [], loaded: false, lastOnlineLabels: {} });
  // Counts the changes made here; a list fetched across one of them is stale.
  let changes = 0;

  async function labelLastOnline(others: SessionRecord[]): Promise<void> {
    const dated = others.filter((session) => !session.is_online && session.last_online !== null);
    if (dated.length === 0) {
      return;
    }
    try {
      const { labels } = await dates.format(
        { items: dated.map((session) => ({ kind: 'fullDateTime', value: session.last_online })) },
        { signal: screen.signal },
      );
      dated.forEach((session, index) => {
        const label = labels[index];
        state.lastOnlineLabels[String(session.session_id)] = typeof label === 'string' ? label : '';
      });
    } catch (error) {
      report(error, 'dates.format');
    }
  }

  function show(split: SessionSplit): void {
    state.current = split.current ?? null;
    state.others = split.others ?? [];
    state.loaded = true;
    void labelLastOnline(state.others);
  }

  /** The stored list first (fetched when there is none), or always fetched with `fetch`. */
  async function load(fetch: boolean): Promise<void> {
    const changesBefore = changes;
    try {
      const answer = await sessions.list({ fetch }, { signal: screen.signal });
      if (changesBefore === changes) {
        show(answer);
      }
    } catch (error) {
      report(error, 'sessions.list');
    }
  }

  async function rename(session: SessionRecord, name: string): Promise<void> {
    try {
      const answer = await sessions.rename(
        { sessionId: session.session_id, name },
        { signal: screen.signal },
      );
      changes += 1;
      show(answer);
      const renamed = [state.current, ...state.others].find((shown) => shown?.session_id === session.session_id);
      if (renamed) {
        renamed.name = answer.name;
      }
    } catch (error) {
      report(error, 'sessions.rename');
    }
  }

  async function close(session: SessionRecord): Promise<void> {
    try {
      const { closedCurrent } = await sessions.close(
        { sessionId: session.session_id },
        { signal: screen.signal },
      );
      changes += 1;
      if (closedCurrent || session.current_session) {
        replace('/out');
        return;
      }
      state.others = state.others.filter((other) => other.session_id !== session.session_id);
    } catch (error) {
      report(error, 'sessions.close');
    }
  }

  async function closeOthers(): Promise<void> {
    try {
      await sessions.closeOthers({}, { signal: screen.signal });
      changes += 1;
      state.others = [];
    } catch (error) {
      report(error, 'sessions.closeOthers');
    }
  }

  return { state, load, rename, close, closeOthers };
}
