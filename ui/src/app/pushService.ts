// The push service's plug-in point in the start sequence: the SDK loads in the background (a page
// without network runs on without it), notification clicks go to the push link holder, and the
// session's start and end sign the push identity in and out.
import type { App } from 'vue';
import { debugLog } from './debugLog';
import { installPush, pushSignIn, pushSignOut } from './push';
import { pushHooks } from './pushHooks';
import { setPnLink } from './pushLink';

export function installPushService(_app: App): void {
  pushHooks.signIn = pushSignIn;
  pushHooks.signOut = pushSignOut;
  installPush(setPnLink).catch((error: unknown) => debugLog(error, 'Push service unavailable'));
}
