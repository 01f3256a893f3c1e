// The sign-in screen's state and actions over the core's auth.* methods. The core keeps the
// screen's device id, session name, safe sign-in flag, verify_id and the qr-login channel; the
// tokens never reach the UI. The screen shows the steps, the texts and the QR text it is told.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { replace } from '@/app/navigation';
import { noticeText, type NoticeAnswer } from '@/components/authNotices';
import { followResendCountdown, resendCountdownState, resetCountdown } from '@/components/resendCountdown';
import { listenForSessionStart, loadPage } from '@/components/sessionStart';
import { showToast } from '@/components/toasts';
import { translate } from '@/app/i18n';
import { pushHooks } from '@/app/pushHooks';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { core, isNoResult, type Update } from '@/core';

export type LoginStep = 'contact' | 'code';

export interface SendCodeAnswer extends NoticeAnswer {
  sent: boolean;
  kind?: 'email' | 'phone';
  deliveryToast?: boolean;
}

export interface ConfirmAnswer extends NoticeAnswer {
  signedIn: boolean;
  next?: string;
  /** Set when the session could not be started: signed out again, back to the first step. */
  step?: LoginStep;
}

interface OpenAnswer {
  signedIn: boolean;
  /** The stored user name the push service signs in as whenever this screen opens. */
  pushUsername?: string | null;
}

interface QrTextUpdate extends Update {
  type: 'auth.qrText';
  text: string;
}

interface ProgressUpdate extends Update {
  type: 'auth.progress';
  step: number;
  steps: number;
}

export interface LoginState {
  step: LoginStep;
  contact: string;
  /** The region whose numbers get no SMS, when the contact is one of its valid numbers. */
  blockedRegion: string | null;
  code: string;
  sending: boolean;
  signingIn: boolean;
  /** 0..1 while the session starts, null otherwise. */
  progress: number | null;
  /** The login QR text; null until the service gave this screen a client id. */
  qrText: string | null;
}

/** The code field upper-cases as the person types. */
export function codeFieldText(typed: string): string {
  return typed.toUpperCase();
}

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

async function tell(answer: NoticeAnswer): Promise<void> {
  const text = noticeText(answer);
  if (text) {
    await showToast(text);
  }
}

/**
 * The screen's state and actions. `open` when the page is entered and `leave` when it is left:
 * the core then stops the countdown and the qr-login channel, and entering again starts anew.
 */
export function createLogin(screen: ScreenSignal) {
  const state = reactive<LoginState>({
    step: 'contact',
    contact: '',
    blockedRegion: null,
    code: '',
    sending: false,
    signingIn: false,
    progress: null,
    qrText: null,
  });
  const countdown = resendCountdownState();
  let stops: (() => void)[] = [];
  let contactCheck = 0;

  function listen(): void {
    stops = [
      followResendCountdown('login', countdown),
      core.on<QrTextUpdate>('auth.qrText', (update) => {
        state.qrText = update.text;
      }),
      core.on<ProgressUpdate>('auth.progress', (update) => {
        state.progress = update.steps > 0 ? update.step / update.steps : null;
      }),
      core.on('auth.qrSignedIn', () => {
        // The page sees the stored access token and goes on to /timeline.
        window.location.reload();
      }),
    ];
  }

  /** False when a token is stored: the screen then goes to /timeline. */
  async function open(): Promise<boolean> {
    if (stops.length === 0) {
      listen();
    }
    // The core forgot the last visit's code request: start from the first step.
    state.step = 'contact';
    state.qrText = null;
    resetCountdown(countdown);
    try {
      const answer = await core.call<OpenAnswer>('auth.openLogin', {}, { signal: screen.signal });
      if (answer.pushUsername) {
        void pushHooks.signIn(answer.pushUsername).catch((error: unknown) => report(error, 'Push sign-in'));
      }
      if (answer.signedIn) {
        replace('/timeline');
        return false;
      }
      const known = await core.call<{ text: string | null }>('auth.qrText', {}, { signal: screen.signal });
      state.qrText ??= known.text;
      return true;
    } catch (error) {
      report(error, 'auth.openLogin');
      return true;
    }
  }

  function leave(): void {
    if (stops.length === 0) {
      return;
    }
    for (const stop of stops.splice(0)) {
      stop();
    }
    core.call('auth.closeLogin').catch((error: unknown) => report(error, 'auth.closeLogin'));
  }

  /** The phone-region check, on every change of the contact field; only the latest answer counts. */
  async function setContact(text: string): Promise<void> {
    state.contact = text;
    const check = ++contactCheck;
    try {
      const answer = await core.call<{ blockedRegion: string | null }>('auth.checkContact', { text }, { signal: screen.signal });
      if (check === contactCheck) {
        state.blockedRegion = answer.blockedRegion;
      }
    } catch (error) {
      report(error, 'auth.checkContact');
    }
  }

  async function afterCodeRequest(answer: SendCodeAnswer): Promise<void> {
    if (!answer.sent) {
      await tell(answer);
      return;
    }
    state.step = 'code';
    if (answer.deliveryToast) {
      await showToast(translate('login.notice.delivery'));
    }
  }

  async function requestCode(method: 'auth.sendCode' | 'auth.resendCode'): Promise<void> {
    if (state.blockedRegion || state.sending) {
      return;
    }
    state.sending = true;
    try {
      const params = method === 'auth.sendCode' ? { text: state.contact } : {};
      await afterCodeRequest(await core.call<SendCodeAnswer>(method, params, { signal: screen.signal }));
    } catch (error) {
      report(error, method);
    } finally {
      state.sending = false;
    }
  }

  const sendCode = () => requestCode('auth.sendCode');
  const resendCode = () => requestCode('auth.resendCode');

  async function logIn(): Promise<void> {
    if (state.signingIn) {
      return;
    }
    state.signingIn = true;
    let loading = false;
    // Only this confirmation's session start: another screen's must not sign the push service in here.
    const sessionStart = listenForSessionStart();
    try {
      const answer = await core.call<ConfirmAnswer>('auth.confirmCode', { code: state.code }, { signal: screen.signal });
      if (answer.signedIn && answer.next) {
        await sessionStart.settled();
        loading = true;
        loadPage(answer.next);
        return;
      }
      if (answer.step) {
        state.step = answer.step;
        state.code = '';
      }
      await tell(answer);
    } catch (error) {
      report(error, 'auth.confirmCode');
    } finally {
      sessionStart.stop();
      if (!loading) {
        state.signingIn = false;
        state.progress = null;
      }
    }
  }

  /** Back to the first step; nothing is cleared. */
  function backToContact(): void {
    state.step = 'contact';
  }

  /** The safe sign-in: a double click on the logo, with no visible sign. */
  async function setSafeLogin(): Promise<void> {
    try {
      await core.call('auth.setSafeLogin', {}, { signal: screen.signal });
    } catch (error) {
      report(error, 'auth.setSafeLogin');
    }
  }

  function setCode(typed: string): void {
    state.code = codeFieldText(typed);
  }

  return { state, countdown, open, leave, setContact, sendCode, resendCode, logIn, backToContact, setSafeLogin, setCode };
}
