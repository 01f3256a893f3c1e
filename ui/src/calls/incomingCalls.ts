// The root screen's part in incoming calls: the core's poll hears of every route change (it holds
// while a sign-in, onboarding or call screen is shown), and a call it finds opens the ringing view.
import { debugLog } from '@/app/debugLog';
import { navigate } from '@/app/navigation';
import { calls, onCallsIncoming } from '@/core/calls';
import { callPath } from './callActions';

/** What the root screen gives: the current path and a way to hear of each route change. */
export interface RouteFeed {
  current(): string;
  afterEach(handler: (path: string) => void): () => void;
}

/** Follows the routes and the incoming calls until the returned function is called. */
export function followIncomingCalls(routes: RouteFeed): () => void {
  const report = (path: string) => {
    calls.pathChanged({ path }).catch((error: unknown) => debugLog(error instanceof Error ? error.message : error, 'calls.pathChanged'));
  };
  report(routes.current());
  const stopRoutes = routes.afterEach(report);
  const stopIncoming = onCallsIncoming((update) => navigate(callPath({ from: update.from, crn: update.crn })));
  return () => {
    stopRoutes();
    stopIncoming();
  };
}
