// The notices the core names for a failed sign-in or registration step, as texts.
import { translate } from '@/app/i18n';

export interface NoticeAnswer {
  /** The notice's name; absent when the step failed without anything to tell. */
  notice?: string;
  /** The service's own text, for the notice "server_text". */
  text?: string;
}

const noticeKeys: Record<string, string> = {
  enter_email_or_phone: 'login.notice.enterEmailOrPhone',
  no_user_with_email: 'login.notice.noUserWithEmail',
  no_user_with_phone: 'login.notice.noUserWithPhone',
  internal_error: 'login.notice.internalError',
  incorrect_code: 'login.notice.incorrectCode',
  invalid_code: 'login.notice.invalidCode',
  session_not_started: 'login.notice.sessionNotStarted',
  invalid_phone_or_email: 'register.notice.invalidPhoneOrEmail',
  username_too_short: 'register.notice.usernameTooShort',
};

/** The text to show for an answer, or null when there is none. */
export function noticeText(answer: NoticeAnswer): string | null {
  if (!answer.notice) {
    return null;
  }
  if (answer.notice === 'server_text') {
    return answer.text ?? null;
  }
  const key = noticeKeys[answer.notice];
  return key ? translate(key) : null;
}
