// The sign-in screen's state and actions over the core's auth.* methods. The core keeps the
// screen's device id, session name, safe sign-in flag, verify_id and the qr-login channel; the
// tokens never reach the UI. The screen shows the steps, the texts and the QR text it is told.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { replace } from '@/app/navigation';
import { fieldNotice, type FieldNotice, type NoticeAnswer } from '@/account/authNotices';
import { followResendCountdown, resendCountdownState, resetCountdown } from '@/account/resendCountdown';
import { listenForSessionStart, loadPage } from '@/account/sessionStart';
import { showToast } from '@/components/toasts';
import { translate } from '@/app/i18n';
import { pushHooks } from '@/app/pushHooks';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import {
  auth,
  onAuthProgress,
  onAuthQrSignedIn,
  onAuthQrText,
  type AuthConfirmCodeResult,
  type AuthSendCodeResult,
} from '@/core/account';

export type LoginStep = 'contact' | 'code';

export type SendCodeAnswer = AuthSendCodeResult;
/** step is set when the session could not be started: signed out again, back to the first step. */
export type ConfirmAnswer = AuthConfirmCodeResult;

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
  /** The last step's failure, shown next to the field it concerns; null once that field changes. */
  notice: FieldNotice | null;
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
    notice: null,
    qrText: null,
  });
  const countdown = resendCountdownState();

  /** Shows what the answer tells, next to its field; nothing to tell clears the last notice. */
  function tell(answer: NoticeAnswer): void {
    state.notice = fieldNotice(answer);
  }

  /** The person changed the field: its notice no longer applies. */
  function clearNotice(field: FieldNotice['field']): void {
    if (state.notice?.field === field) {
      state.notice = null;
    }
  }
  let stops: (() => void)[] = [];
  let contactCheck = 0;

  function listen(): void {
    stops = [
      followResendCountdown('login', countdown),
      onAuthQrText((update) => {
        state.qrText = update.text;
      }),
      onAuthProgress((update) => {
        state.progress = update.steps > 0 ? update.step / update.steps : null;
      }),
      onAuthQrSignedIn(() => {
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
    state.notice = null;
    state.qrText = null;
    resetCountdown(countdown);
    try {
      const answer = await auth.openLogin({}, { signal: screen.signal });
      if (answer.pushUsername) {
        void pushHooks.signIn(answer.pushUsername).catch((error: unknown) => report(error, 'Push sign-in'));
      }
      if (answer.signedIn) {
        replace('/timeline');
        return false;
      }
      const known = await auth.qrText({}, { signal: screen.signal });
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
    auth.closeLogin().catch((error: unknown) => report(error, 'auth.closeLogin'));
  }

  /** The phone-region check, on every change of the contact field; only the latest answer counts. */
  async function setContact(text: string): Promise<void> {
    state.contact = text;
    clearNotice('contact');
    const check = ++contactCheck;
    try {
      const answer = await auth.checkContact({ text }, { signal: screen.signal });
      if (check === contactCheck) {
        state.blockedRegion = answer.blockedRegion;
      }
    } catch (error) {
      report(error, 'auth.checkContact');
    }
  }

  async function afterCodeRequest(answer: SendCodeAnswer): Promise<void> {
    if (!answer.sent) {
      tell(answer);
      return;
    }
    state.step = 'code';
    state.notice = null;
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
      const answer =
        method === 'auth.sendCode'
          ? await auth.sendCode({ text: state.contact }, { signal: screen.signal })
          : await auth.resendCode({}, { signal: screen.signal });
      await afterCodeRequest(answer);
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
      const answer = await auth.confirmCode({ code: state.code }, { signal: screen.signal });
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
      tell(answer);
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
    state.notice = null;
  }

  /** The safe sign-in: a double click on the logo, with no visible sign. */
  async function setSafeLogin(): Promise<void> {
    try {
      await auth.setSafeLogin({}, { signal: screen.signal });
    } catch (error) {
      report(error, 'auth.setSafeLogin');
    }
  }

  function setCode(typed: string): void {
    state.code = codeFieldText(typed);
    clearNotice('code');
  }

  return { state, countdown, open, leave, setContact, sendCode, resendCode, logIn, backToContact, setSafeLogin, setCode };
}
