// The resend countdown of the code steps, as the core ticks it ({type: "auth.countdown"} once a
// second for the screen that runs it). Until the first tick the countdown is taken as just started.
import { reactive } from 'vue';
import { core, type Update } from '@/core';

export interface CountdownUpdate extends Update {
  type: 'auth.countdown';
  screen: string;
  seconds: number;
  /** " (" + seconds + "s) " while it runs, empty at 0. */
  label: string;
  resendEnabled: boolean;
}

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
  return core.on<CountdownUpdate>('auth.countdown', (update) => {
    if (update.screen !== screen) {
      return;
    }
    countdown.seconds = update.seconds;
    countdown.label = update.label;
    countdown.resendEnabled = update.resendEnabled;
  });
}
