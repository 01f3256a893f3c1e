// What the two menus share: the menu section holder, the menus' own scrollToTop emitter, the
// badges' state from the core (counters, newer version, moments) and the side menu's route rule.
import { reactive } from 'vue';
import { core } from '@/core';
import { debugLog } from './debugLog';

/** activeBottomMenuSectionStore: the bottom-menu section last chosen. */
export const activeBottomMenuSectionStore = reactive({
  currentSection: '',
  setCurrentSection(path: string) {
    this.currentSection = path;
  },
});

type PathHandler = (path: string) => void;
const scrollToTopHandlers = new Set<PathHandler>();

/** The menus' emitter: list screens that are menu targets scroll to their top for their path. */
export const menuEmitter = {
  onScrollToTop(handler: PathHandler): () => void {
    scrollToTopHandlers.add(handler);
    return () => scrollToTopHandlers.delete(handler);
  },
  emitScrollToTop(path: string): void {
    for (const handler of [...scrollToTopHandlers]) {
      handler(path);
    }
  },
};

/** Route names on which the side menu is closed and disabled. */
const sideMenuHiddenOn = new Set(['Login', 'Register', 'Splash', 'Call']);
export function sideMenuAllowed(routeName: unknown): boolean {
  return !sideMenuHiddenOn.has(String(routeName ?? ''));
}

/** A counter is shown only when it is neither 0 nor empty. */
export function badgeValue(counter: unknown): number | null {
  const value = typeof counter === 'number' ? counter : Number.parseInt(String(counter ?? ''), 10);
  return Number.isFinite(value) && value !== 0 ? value : null;
}

export type Counters = Record<string, unknown>;

export interface MenusState {
  newerVersion: boolean;
  momentsAvailable: boolean;
  menuBadge: number | null;
}

export const menusView = reactive({
  counters: {} as Counters,
  menus: { newerVersion: false, momentsAvailable: false, menuBadge: null } as MenusState,
});

let following = 0;
let stopFollowing: (() => void) | undefined;

async function load(method: string, apply: (value: never) => void): Promise<void> {
  try {
    apply((await core.call(method)) as never);
  } catch (error) {
    debugLog(error, `${method} failed`);
  }
}

/** Keeps menusView current while at least one menu is shown; the returned function stops. */
export function followMenus(): () => void {
  if (following++ === 0) {
    const offCounters = core.on<{ type: string; counters: Counters }>('counters', (update) => {
      menusView.counters = update.counters ?? {};
    });
    const offMenus = core.on('menus', (update) => {
      menusView.menus = { ...menusView.menus, ...(update as unknown as Partial<MenusState>) };
    });
    stopFollowing = () => {
      offCounters();
      offMenus();
    };
    void load('counters.get', (counters: Counters) => (menusView.counters = counters ?? {}));
    void load('menus.state', (state: MenusState) => (menusView.menus = { ...menusView.menus, ...state }));
  }
  return () => {
    if (--following === 0) {
      stopFollowing?.();
    }
  };
}
