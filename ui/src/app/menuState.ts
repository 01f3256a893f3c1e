// What the two menus share: the menu section holder, the menus' own scrollToTop emitter, the
// badges' state from the core (counters, newer version, moments) and the side menu's route rule.
import { reactive } from 'vue';
import { menus, onMenus } from '@/core/menus';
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

export interface MenuBadges {
  menu: number | null;
  events: number | null;
  chats: number | null;
  blogs: number | null;
  blogsMoments: number | null;
  calls: number | null;
  notificationsDot: boolean;
}

export interface MenuHeader {
  username: string;
  fullName: string;
  avatar: string;
  isPremium: boolean;
  hasDigitalId: boolean;
}

/** What the core decides for both menus (menus.start / menus.state / "menus" updates). */
export interface MenusState {
  version: string;
  productionBuild: boolean;
  newerVersion: boolean;
  momentsAvailable: boolean;
  menuBadge: number | null;
  badges: Partial<MenuBadges>;
  header: MenuHeader | null;
}

export const menusView = reactive({
  menus: {
    version: '',
    productionBuild: true,
    newerVersion: false,
    momentsAvailable: false,
    menuBadge: null,
    badges: {},
    header: null,
  } as MenusState,
});

function apply(state: Partial<MenusState> | null | undefined): void {
  if (state) {
    menusView.menus = { ...menusView.menus, ...state };
  }
}

let listeners = 0;
let stopListening: (() => void) | undefined;

/**
 * A menu appeared: the core runs its checks (newer version, moments) until the returned function
 * is called, and menusView follows the core's state meanwhile.
 */
export function followMenus(menu: 'bottom' | 'side'): () => void {
  if (listeners++ === 0) {
    stopListening = onMenus(apply);
  }
  let handle: number | null = null;
  let stopped = false;
  menus
    .start({ menu })
    .then((answer) => {
      handle = answer.handle;
      apply(answer.state);
      if (stopped) {
        void menus.stop({ handle });
      }
    })
    .catch((error: unknown) => debugLog(error, 'menus.start failed'));
  return () => {
    if (stopped) {
      return;
    }
    stopped = true;
    if (handle !== null) {
      menus.stop({ handle }).catch((error: unknown) => debugLog(error, 'menus.stop failed'));
    }
    if (--listeners === 0) {
      stopListening?.();
    }
  };
}
