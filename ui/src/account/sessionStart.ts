// The UI's part of starting a session after a sign-in or a registration. The core runs the steps
// and tells the user name the push service signs in as ({type: "push.signIn"}); the page that
// follows is loaded in full only once that sign-in has settled.
import { pushHooks } from '@/app/pushHooks';
import { onPushSignIn } from '@/core/account';

export interface SessionStartListener {
  /** The push sign-ins told so far, settled (they never fail: errors are logged by the push service). */
  settled(): Promise<void>;
  stop(): void;
}

export function listenForSessionStart(): SessionStartListener {
  const running: Promise<void>[] = [];
  const stop = onPushSignIn((update) => {
    running.push(pushHooks.signIn(update.username).catch(() => undefined));
  });
  return {
    settled: async () => {
      await Promise.all(running);
    },
    stop,
  };
}

/** A full page load of `path`, as the first page of a new session. */
export function loadPage(path: string): void {
  window.location.assign(path);
}
