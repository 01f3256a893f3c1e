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

export function followResendCountdown(screen: string): { countdown: ResendCountdown; stop: () => void } {
  const countdown = reactive<ResendCountdown>({
    seconds: resendSeconds,
    label: ` (${resendSeconds}s) `,
    resendEnabled: false,
  });
  const stop = onAuthCountdown((update) => {
    if (update.screen !== screen) {
      return;
    }
    countdown.seconds = update.seconds;
    countdown.label = update.label;
    countdown.resendEnabled = update.resendEnabled;
  });
  return { countdown, stop };
}
