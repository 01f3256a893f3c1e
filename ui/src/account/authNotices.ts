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

/** Where a notice is shown: next to the field it concerns, or under the form. */
export type NoticeField = 'contact' | 'code' | 'username' | 'form';

const noticeFields: Record<string, NoticeField> = {
  enter_email_or_phone: 'contact',
  no_user_with_email: 'contact',
  no_user_with_phone: 'contact',
  invalid_phone_or_email: 'contact',
  incorrect_code: 'code',
  invalid_code: 'code',
  username_too_short: 'username',
};

/** A notice as the form shows it. */
export interface FieldNotice {
  field: NoticeField;
  text: string;
}

/** The notice of an answer with the field it belongs to, or null when there is nothing to tell. */
export function fieldNotice(answer: NoticeAnswer): FieldNotice | null {
  const text = noticeText(answer);
  return text === null ? null : { field: (answer.notice && noticeFields[answer.notice]) || 'form', text };
}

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
