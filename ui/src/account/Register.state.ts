// The registration screen's state and actions over the core's auth.* methods. The core shapes the
// fields as the person types (auth.registrationFields), checks and sends them, keeps verify_id and
// runs the session start; the tokens never reach the UI.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { fieldNotice, type FieldNotice, type NoticeAnswer } from '@/account/authNotices';
import { followResendCountdown, resendCountdownState, resetCountdown } from '@/account/resendCountdown';
import { listenForSessionStart, loadPage } from '@/account/sessionStart';
import { showToast } from '@/components/toasts';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { auth, onAuthProgress } from '@/core/account';
import { codeFieldText } from './Login.state';

export interface RegistrationFields {
  /** "@" + the name in lower case with "_" for white space. */
  username: string;
  invitationCode: string;
  showHint: boolean;
  blockedRegion: string | null;
}

export interface RegisterState {
  step: 'fields' | 'code';
  username: string;
  invitationShown: boolean;
  invitationCode: string;
  contact: string;
  showHint: boolean;
  blockedRegion: string | null;
  code: string;
  sending: boolean;
  registering: boolean;
  progress: number | null;
  /** The last step's failure, shown next to the field it concerns; null once that field changes. */
  notice: FieldNotice | null;
}

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}


/**
 * The screen's state and actions. `open` when the page is entered and `leave` when it is left:
 * the core then forgets the code request and stops the countdown; entering again starts anew.
 */
export function createRegister(screen: ScreenSignal) {
  const state = reactive<RegisterState>({
    step: 'fields',
    username: '',
    invitationShown: false,
    invitationCode: '',
    contact: '',
    showHint: false,
    blockedRegion: null,
    code: '',
    sending: false,
    registering: false,
    progress: null,
    notice: null,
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
  let shaping = 0;

  async function open(): Promise<void> {
    if (stops.length === 0) {
      stops = [
        followResendCountdown('register', countdown),
        onAuthProgress((update) => {
          state.progress = update.steps > 0 ? update.step / update.steps : null;
        }),
      ];
    }
    state.step = 'fields';
    state.notice = null;
    resetCountdown(countdown);
    try {
      await auth.openRegister({}, { signal: screen.signal });
    } catch (error) {
      report(error, 'auth.openRegister');
    }
  }

  function leave(): void {
    if (stops.length === 0) {
      return;
    }
    for (const stop of stops.splice(0)) {
      stop();
    }
    auth.closeRegister().catch((error: unknown) => report(error, 'auth.closeRegister'));
  }

  /**
   * The fields as typed, shaped by the core. An answer is applied only while it is the latest and
   * the fields still hold what was sent, so typing on never loses a character.
   */
  async function shapeFields(): Promise<void> {
    const sent = { username: state.username, invitationCode: state.invitationCode, contact: state.contact };
    const request = ++shaping;
    try {
      const fields = await auth.registrationFields(
        { ...sent, invitationShown: state.invitationShown },
        { signal: screen.signal },
      );
      if (request !== shaping) {
        return;
      }
      if (state.username === sent.username) {
        state.username = fields.username;
      }
      if (state.invitationCode === sent.invitationCode) {
        state.invitationCode = fields.invitationCode;
      }
      state.showHint = fields.showHint;
      state.blockedRegion = fields.blockedRegion;
    } catch (error) {
      report(error, 'auth.registrationFields');
    }
  }

  function setUsername(typed: string): Promise<void> {
    state.username = typed;
    clearNotice('username');
    return shapeFields();
  }

  function setInvitationCode(typed: string): Promise<void> {
    state.invitationCode = typed;
    return shapeFields();
  }

  function setContact(typed: string): Promise<void> {
    state.contact = typed;
    clearNotice('contact');
    return shapeFields();
  }

  function showInvitation(): Promise<void> {
    state.invitationShown = true;
    return shapeFields();
  }

  async function sendCode(): Promise<void> {
    if (state.blockedRegion || state.sending) {
      return;
    }
    state.sending = true;
    try {
      const answer = await auth.register(
        {
          username: state.username,
          invitationCode: state.invitationShown ? state.invitationCode : '',
          contact: state.contact,
        },
        { signal: screen.signal },
      );
      if (!answer.sent) {
        tell(answer);
        return;
      }
      state.step = 'code';
      state.notice = null;
      if (answer.deliveryToast) {
        await showToast(translate('login.notice.delivery'));
      }
    } catch (error) {
      report(error, 'auth.register');
    } finally {
      state.sending = false;
    }
  }

  async function resendCode(): Promise<void> {
    if (state.sending) {
      return;
    }
    state.sending = true;
    try {
      tell(await auth.resendRegistration({}, { signal: screen.signal }));
    } catch (error) {
      report(error, 'auth.resendRegistration');
    } finally {
      state.sending = false;
    }
  }

  async function register(): Promise<void> {
    if (state.registering) {
      return;
    }
    state.registering = true;
    let loading = false;
    // Only this confirmation's session start: another screen's must not sign the push service in here.
    const sessionStart = listenForSessionStart();
    try {
      const answer = await auth.confirmRegistration({ code: state.code }, { signal: screen.signal });
      if (answer.registered && answer.next) {
        await sessionStart.settled();
        loading = true;
        loadPage(answer.next);
        return;
      }
      if (answer.step) {
        // Signed out again: the code was used, so the screen starts over.
        state.step = answer.step;
        state.code = '';
      }
      tell(answer);
    } catch (error) {
      report(error, 'auth.confirmRegistration');
    } finally {
      sessionStart.stop();
      if (!loading) {
        state.registering = false;
        state.progress = null;
      }
    }
  }

  function setCode(typed: string): void {
    state.code = codeFieldText(typed);
    clearNotice('code');
  }

  function backToFields(): void {
    state.step = 'fields';
    state.notice = null;
  }

  return {
    state,
    countdown,
    open,
    leave,
    setUsername,
    setInvitationCode,
    setContact,
    showInvitation,
    sendCode,
    resendCode,
    register,
    setCode,
    backToFields,
  };
}
