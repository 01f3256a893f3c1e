// Navigation for every screen: navigate (with Ionic's direction and push/replace), replace, goBack
// and goBackWhileOnboarding. The root screen binds the Ionic router once it exists.
import type { Router } from 'vue-router';

export type Direction = 'forward' | 'back' | 'root' | 'none';
export type Mode = 'push' | 'replace';

/** What Ionic's router offers (useIonRouter). */
export interface IonNavigator {
  navigate(location: string, direction: Direction, action: Mode): void;
  canGoBack(): boolean;
  back(): void;
}

let ionNavigator: IonNavigator | undefined;
let appRouter: Router | undefined;

export function bindNavigation(router: Router, navigator: IonNavigator): void {
  appRouter = router;
  ionNavigator = navigator;
}

function navigator(): IonNavigator {
  if (!ionNavigator) {
    throw new Error('navigation is used before the root screen bound it');
  }
  return ionNavigator;
}

export function navigate(path: string, direction: Direction = 'forward', mode: Mode = 'push'): void {
  navigator().navigate(path, direction, mode);
}

export function replace(path: string): void {
  navigate(path, 'root', 'replace');
}

/**
 * Where goBack goes when there is nothing to go back to: the history entry's previous path, or
 * the first segment of the current path (`/account/wallet` gives `/account`).
 */
export function fallbackBackTarget(previousPath: unknown, currentPath: string): string {
  if (typeof previousPath === 'string' && previousPath !== '') {
    return previousPath;
  }
  return `/${currentPath.split('/').filter(Boolean)[0] ?? ''}`;
}

export function goBack(): void {
  const ion = navigator();
  if (ion.canGoBack()) {
    ion.back();
    return;
  }
  const state = window.history.state as { back?: unknown } | null;
  const current = appRouter?.currentRoute.value.path ?? window.location.pathname;
  navigate(fallbackBackTarget(state?.back, current), 'root', 'replace');
}

/** Onboarding pages never stack: the current entry is replaced by `path`. */
export function goBackWhileOnboarding(path: string): void {
  window.history.replaceState(window.history.state, '', path);
  navigate(path, 'root', 'replace');
}
