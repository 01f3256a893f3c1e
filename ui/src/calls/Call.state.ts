// The call screen's state over the core's calls area. Opening asks calls.openScreen for the
// address's query and shows what it answers: the ringing view (nothing is sent until the user
// accepts or declines), or the meeting for an outgoing call (whose address then names the new
// room) or a rejoined one. The call channel is open while the screen is shown; a frame ending this
// room, a declined or cancelled call and a closed meeting all go back to the history.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { calls, type CallPerson, type CallScreen, type CallsOpenScreenParams, type MeetingSetup } from '@/core/calls';
import { callPath } from './callActions';

/** What the screen shows: nothing yet, the ringing view, or the meeting. */
export type CallView = 'opening' | 'incoming' | 'meeting';
/** The header's state (its icon): a call ringing here, one this user is making, or a meeting in progress. */
export type CallPhase = 'incoming' | 'calling' | 'meeting';

export interface CallState {
  view: CallView;
  phase: CallPhase;
  roomName: string;
  label: string;
  others: string[];
  caller: CallPerson | null;
  meeting: MeetingSetup | null;
  outgoing: boolean;
  busy: boolean;
  failed: boolean;
}

/** Where the screen goes: back to the history (replacing the call screen), and the address rewrite of an outgoing call. */
export interface CallEffects {
  toHistory(): void;
  replaceAddress(path: string): void;
}

type Query = Record<string, unknown>;

/** The call screen's query: only the four known parameters, each a non-empty text. */
export function callQuery(query: Query): CallsOpenScreenParams {
  const params: CallsOpenScreenParams = {};
  for (const key of ['from', 'to', 'crn', 'users'] as const) {
    const raw = query[key];
    const value = Array.isArray(raw) ? raw[0] : raw;
    if (typeof value === 'string' && value !== '') {
      params[key] = value;
    }
  }
  return params;
}

const initial = (): CallState => ({
  view: 'opening',
  phase: 'meeting',
  roomName: '',
  label: '',
  others: [],
  caller: null,
  meeting: null,
  outgoing: false,
  busy: false,
  failed: false,
});

export function createCall(screen: ScreenSignal, effects: CallEffects) {
  const state = reactive<CallState>(initial());
  let openedFor: string | null = null;
  let channelOpen = false;

  function fail(error: unknown, method: string): void {
    debugLog(error instanceof Error ? error.message : error, method);
    state.failed = true;
  }

  async function openChannel(): Promise<void> {
    if (state.roomName === '' || channelOpen) {
      return;
    }
    channelOpen = true;
    try {
      await calls.openChannel({ roomName: state.roomName }, { signal: screen.signal });
    } catch (error) {
      debugLog(error instanceof Error ? error.message : error, 'calls.openChannel');
    }
  }

  function closeChannel(): void {
    if (!channelOpen) {
      return;
    }
    channelOpen = false;
    calls.closeChannel().catch((error: unknown) => debugLog(error instanceof Error ? error.message : error, 'calls.closeChannel'));
  }

  function show(answer: CallScreen, query: CallsOpenScreenParams): void {
    state.roomName = answer.roomName;
    state.label = answer.label;
    state.others = [...answer.others];
    state.caller = answer.caller ?? null;
    state.meeting = answer.meeting;
    state.outgoing = answer.mode === 'outgoing';
    state.view = answer.mode === 'incoming' ? 'incoming' : 'meeting';
    state.phase = answer.mode === 'incoming' ? 'incoming' : answer.mode === 'outgoing' ? 'calling' : 'meeting';
    if (answer.mode === 'outgoing' && answer.roomName !== query.crn) {
      effects.replaceAddress(callPath({ to: query.to, crn: answer.roomName }));
    }
  }

  /** Clears the call and goes back to the history. */
  function close(): void {
    closeChannel();
    openedFor = null;
    Object.assign(state, initial());
    effects.toHistory();
  }

  /**
   * Entering the screen with the route's query: a query not opened yet is opened (once: entering
   * again after a page pushed over it keeps the call), then the channel is opened.
   */
  async function enter(query: Query): Promise<void> {
    const params = callQuery(query);
    const key = JSON.stringify(params);
    if (openedFor !== key) {
      openedFor = key;
      closeChannel();
      Object.assign(state, initial());
      let answer: CallScreen;
      try {
        answer = await calls.openScreen(params, { signal: screen.signal });
      } catch (error) {
        openedFor = null;
        fail(error, 'calls.openScreen');
        return;
      }
      if (openedFor !== key || screen.signal.aborted) {
        return;
      }
      if (answer.mode === 'none') {
        close();
        return;
      }
      show(answer, params);
    }
    await openChannel();
  }

  /** Leaving the screen closes the channel; the call itself stays as it is. */
  function leave(): void {
    closeChannel();
  }

  async function step(method: string, send: () => Promise<unknown>, then: () => void): Promise<void> {
    if (state.busy || state.roomName === '') {
      return;
    }
    state.busy = true;
    state.failed = false;
    try {
      await send();
      then();
    } catch (error) {
      fail(error, method);
    } finally {
      state.busy = false;
    }
  }

  const room = () => ({ roomName: state.roomName });

  return {
    state,
    enter,
    leave,
    accept: () =>
      step('calls.accept', () => calls.accept(room()), () => {
        state.view = 'meeting';
        state.phase = 'meeting';
      }),
    decline: () => step('calls.decline', () => calls.decline(room()), close),
    cancel: () => step('calls.cancel', () => calls.cancel(room()), close),
    /** The meeting frame joined the conference. */
    async joined(): Promise<void> {
      state.phase = 'meeting';
      try {
        await calls.meetingJoined(room());
      } catch (error) {
        debugLog(error instanceof Error ? error.message : error, 'calls.meetingJoined');
      }
    },
    /** The meeting frame is ready to close: the core ends the call; the meeting is gone either way. */
    async meetingClosed(): Promise<void> {
      const roomName = state.roomName;
      if (roomName === '') {
        return;
      }
      try {
        await calls.meetingClosed({ roomName });
      } catch (error) {
        debugLog(error instanceof Error ? error.message : error, 'calls.meetingClosed');
      }
      close();
    },
    /** The server ended a room: this screen's room goes back to the history without sending anything. */
    ended(roomName: string): void {
      if (roomName !== '' && roomName === state.roomName) {
        close();
      }
    },
    async addParticipants(usernames: string[]): Promise<void> {
      if (usernames.length === 0) {
        return;
      }
      let answer: { others: string[]; label: string } | undefined;
      await step(
        'calls.addParticipants',
        async () => (answer = await calls.addParticipants({ ...room(), usernames }, { signal: screen.signal })),
        () => {
          if (answer) {
            state.others = [...answer.others];
            state.label = answer.label;
          }
        },
      );
    },
  };
}
