// What the root screen does: theme, first-run defaults, the resume routine and the window's
// activation and deactivation. Areas not in the client yet answer "not available yet"; that is
// logged and the rest goes on.
import { account } from '@/core/account';
import { store } from '@/core/app';
import { calls } from '@/core/calls';
import { counters } from '@/core/counters';
import { media } from '@/core/media';
import { app, type AppRootStateResult } from '@/core/navigation';
import { debugLog, debugState } from './debugLog';
import { applyTheme, followSystemScheme } from './theme';

export type RootState = AppRootStateResult;

export const root = {
  username: null as string | null,
};

async function attempt(method: string, call: () => Promise<unknown>): Promise<void> {
  try {
    await call();
  } catch (error) {
    debugLog(error, `${method} failed`);
  }
}

export function addAnalyticsScript(): void {
  if (document.getElementById('analytics-script')) {
    return;
  }
  const script = document.createElement('script');
  script.id = 'analytics-script';
  script.src = '/scripts/analytics.js';
  script.async = true;
  document.head.appendChild(script);
}

export async function resume(): Promise<void> {
  const state = await app.rootState();
  root.username = state.username;
  if (state.collectStatistics) {
    addAnalyticsScript();
  }
  debugState.debugMode = state.debugMode;
  if (state.username) {
    await Promise.all([
      attempt('account.refresh', () => account.refresh()),
      attempt('counters.openChannel', () => counters.openChannel()),
      attempt('counters.reload', () => counters.reload()),
      attempt('calls.startIncomingPoll', () => calls.startIncomingPoll()),
      attempt('media.restoreIndex', () => media.restoreIndex()),
    ]);
  }
}

export async function onVisibilityChange(visible: boolean): Promise<void> {
  if (visible) {
    if (root.username) {
      await attempt('counters.reload', () => counters.reload());
      await attempt('counters.startPeriodicReload', () => counters.startPeriodicReload());
    }
    await attempt('media.restoreIndex', () => media.restoreIndex());
    await resume();
  } else {
    if (root.username) {
      await attempt('counters.stopPeriodicReload', () => counters.stopPeriodicReload());
    }
    await attempt('media.saveIndex', () => media.saveIndex());
  }
}

/**
 * On mount. Returns false when the page reloads for the first-run defaults (the next start finds
 * the flag and goes on); screens are shown only once this returned true, so that no screen works
 * on a store that is about to be filled (the session-end screen would otherwise wipe the flag and
 * reload for ever).
 */
export async function mountRoot(reload: () => void = () => window.location.reload()): Promise<boolean> {
  const state = await app.rootState();
  root.username = state.username;
  applyTheme(state.theme);
  followSystemScheme();
  if (!state.defaultsApplied) {
    try {
      await store.applyFirstRunDefaults();
    } catch (error) {
      debugLog(error, 'Applying the first-run defaults failed');
    }
    reload();
    return false;
  }
  resume()
    .then(() => startPeriodicReloadIfVisible())
    .catch((error: unknown) => debugLog(error, 'Resume failed'));
  document.addEventListener('visibilitychange', () => {
    void onVisibilityChange(document.visibilityState === 'visible');
  });
  return true;
}

/**
 * The 10-second counters reload runs from the start while the window is visible and a user is
 * signed in; a visibility change takes over from then on.
 */
export async function startPeriodicReloadIfVisible(visibility: () => DocumentVisibilityState = () => document.visibilityState): Promise<void> {
  if (root.username && visibility() === 'visible') {
    await attempt('counters.startPeriodicReload', () => counters.startPeriodicReload());
  }
}
