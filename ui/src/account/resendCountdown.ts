// The resend countdown of the code steps, as the core ticks it ({type: "auth.countdown"} once a
// second for the screen that runs it). Until the first tick the countdown is taken as just started.
import { reactive } from 'vue';
import { onAuthCountdown, type AuthCountdownUpdate } from '@/core/account';

export type CountdownUpdate = AuthCountdownUpdate;

export const resendSeconds = 90;

export interface ResendCountdown {
  seconds: number;
  label: string;
  resendEnabled: boolean;
}

/** A countdown as just started. */
export function resendCountdownState(): ResendCountdown {
  return reactive<ResendCountdown>({ seconds: resendSeconds, label: ` (${resendSeconds}s) `, resendEnabled: false });
}

export function resetCountdown(countdown: ResendCountdown): void {
  Object.assign(countdown, { seconds: resendSeconds, label: ` (${resendSeconds}s) `, resendEnabled: false });
}

/** Follows the core's ticks of `screen` into `countdown`; returns the function that stops it. */
export function followResendCountdown(screen: string, countdown: ResendCountdown): () => void {
  return onAuthCountdown((update) => {
    if (update.screen !== screen) {
      return;
    }
    countdown.seconds = update.seconds;
    countdown.label = update.label;
    countdown.resendEnabled = update.resendEnabled;
  });
}
