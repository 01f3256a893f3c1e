// The settings screen: every stored_settings_* switch in its group, the theme and language
// choices, and the maintenance actions. A change is stored by the core and applied at once to
// what is shown (applySetting); what the readers make of the settings (the first day of the week)
// is read again after each change.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { pushHooks } from '@/app/pushHooks';
import { maintenance, settings, store, type SettingsReadersResult } from '@/core/app';
import { counters } from '@/core/counters';
import { media } from '@/core/media';
import { applySetting } from './applySetting';

export const settingPrefix = 'stored_settings_';

export interface SettingsGroup {
  /** Catalogue code of the group's title (settings.groups.<key>). */
  key: string;
  /** The switches, by setting name (without the prefix); catalogue settings.switches.<name>. */
  switches: string[];
}

/** The switch groups in screen order. The two mobile-only security switches have no effect here and are not listed. */
export const switchGroups: SettingsGroup[] = [
  { key: 'security', switches: ['createP2PChats'] },
  { key: 'push', switches: ['pushNotifications'] },
  {
    key: 'inApp',
    switches: [
      'chatInvitationNotifications',
      'blogInvitationNotifications',
      'eventInvitationNotifications',
      'notificationsWhenReply',
      'notificationsWhenQuoted',
      'notificationsWhenMentioned',
      'notificationsOfNewMessages',
      'notificationsOnEventStart',
      'missedCallNotifications',
    ],
  },
  {
    key: 'other',
    switches: [
      'enable_preview',
      'restoreApplicationState',
      'useCustomTimezone',
      'useFirstDayOfTheWeekBasedOnCurrentLocation',
      'replaceFavoriteWithChats',
      'replaceMomentsWithBlogs',
      'replaceCallsWithContacts',
      'showSearchBar',
      'showRealPhoto',
      'subscribedBlogsMoments',
    ],
  },
  { key: 'assistance', switches: ['collectStatistics', 'collectReports'] },
];

export const themes = ['auto', 'light', 'dark'] as const;
/** The languages offered, by their own names; "system" stands for "Use system language". */
export const languageChoices = ['system', 'de', 'en', 'es', 'fr', 'pt', 'ru'] as const;

export type MaintenanceAction = 'testPush' | 'testConnection' | 'recount' | 'clearMedia' | 'clearCache' | 'reset';

export interface AppSettingsState {
  loaded: boolean;
  /** Setting name (without the prefix) → stored value. */
  values: Record<string, unknown>;
  readers: SettingsReadersResult | null;
  /** The maintenance action running, if any. */
  running: MaintenanceAction | null;
}

/** The value a switch shows: a stored boolean, else off. */
export function switchValue(values: Record<string, unknown>, name: string): boolean {
  return values[name] === true;
}

/** The language choice a stored language shows: its own when offered, else "Use system language". */
export function languageChoice(stored: unknown): string {
  return typeof stored === 'string' && (languageChoices as readonly string[]).includes(stored) && stored !== 'system' ? stored : 'system';
}

export function themeChoice(stored: unknown): string {
  return typeof stored === 'string' && (themes as readonly string[]).includes(stored) ? stored : 'auto';
}

export interface Environment {
  /** What the web view reports. */
  languages: () => string[];
  systemPrefersDark: () => boolean;
  /** Reloads the page; `path` loads that page in full instead. */
  reload: (path?: string) => void;
}

export const browserEnvironment: Environment = {
  languages: () => [...(navigator.languages ?? [navigator.language])],
  systemPrefersDark: () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches,
  reload: (path) => (path === undefined ? window.location.reload() : window.location.assign(path)),
};

/** What a maintenance action came to: a catalogue code under settings.notices, or nothing to say. */
export type ActionNotice = string | null;

export function createAppSettings(screen: ScreenSignal, environment: Environment = browserEnvironment) {
  const state = reactive<AppSettingsState>({ loaded: false, values: {}, readers: null, running: null });
  const options = () => ({ signal: screen.signal });

  function report(error: unknown, label: string): void {
    if (!isNoResult(error)) {
      debugLog(error instanceof Error ? error.message : error, label);
    }
  }

  // Readers asked after a later change win over an earlier answer arriving late.
  let readersAsked = 0;
  async function loadReaders(): Promise<void> {
    const asked = ++readersAsked;
    try {
      const readers = await settings.readers({ systemPrefersDark: environment.systemPrefersDark(), languages: environment.languages() }, options());
      if (asked === readersAsked) {
        state.readers = readers;
      }
    } catch (error) {
      report(error, 'settings.readers');
    }
  }

  async function load(): Promise<void> {
    try {
      const all = (await settings.all({}, options())) as Record<string, unknown> | null;
      const values: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(all ?? {})) {
        if (key.startsWith(settingPrefix)) {
          values[key.slice(settingPrefix.length)] = value;
        }
      }
      state.values = values;
      state.loaded = true;
    } catch (error) {
      report(error, 'settings.all');
    }
    await loadReaders();
  }

  /** Stores one setting and applies it; the shown value goes back when it could not be stored. */
  async function set(name: string, value: unknown): Promise<boolean> {
    const before = state.values[name];
    state.values[name] = value;
    try {
      if (name === 'pushNotifications') {
        // The push switch takes effect on this device: signed in again as the user, or out.
        const { pushUsername } = await settings.setPush({ enabled: value === true }, options());
        void (pushUsername ? pushHooks.signIn(pushUsername) : pushHooks.signOut());
      } else {
        await settings.set({ key: settingPrefix + name, value }, options());
      }
    } catch (error) {
      state.values[name] = before;
      report(error, 'settings.set');
      return false;
    }
    await applySetting(settingPrefix + name, value);
    await loadReaders();
    return true;
  }

  /** "system" stores the system's language (one with a catalogue, else English). */
  async function setLanguage(choice: string): Promise<boolean> {
    if (choice !== 'system') {
      return set('language', choice);
    }
    try {
      const { language } = await settings.useSystemLanguage({ languages: environment.languages() }, options());
      state.values.language = language;
      await applySetting(`${settingPrefix}language`, language);
      await loadReaders();
      return true;
    } catch (error) {
      report(error, 'settings.useSystemLanguage');
      return false;
    }
  }

  async function runAction(action: MaintenanceAction, work: () => Promise<ActionNotice>): Promise<ActionNotice> {
    if (state.running !== null) {
      return null;
    }
    state.running = action;
    try {
      return await work();
    } catch (error) {
      report(error, `maintenance ${action}`);
      return isNoResult(error) ? null : 'failed';
    } finally {
      state.running = null;
    }
  }

  const actions: Record<MaintenanceAction, () => Promise<ActionNotice>> = {
    testPush: async () => {
      // The push identity signs in afresh before the service is asked for a test notification.
      const { pushUsername } = await settings.readers({ systemPrefersDark: environment.systemPrefersDark(), languages: environment.languages() }, options());
      if (pushUsername) {
        await pushHooks.signIn(pushUsername);
      }
      return (await maintenance.testPush({}, options())).sent ? 'pushSent' : 'failed';
    },
    testConnection: async () => ((await maintenance.testConnection({}, options())).stable ? 'stable' : 'unstable'),
    recount: async () => {
      if (!(await maintenance.recountCounters({}, options())).recounted) {
        return 'failed';
      }
      await counters.reload({}, options());
      return 'recounted';
    },
    clearMedia: async () => {
      await media.clearCache({}, options());
      environment.reload();
      return null;
    },
    clearCache: async () => {
      await store.clearApplicationCache({}, options());
      environment.reload();
      return null;
    },
    reset: async () => {
      const { next } = await maintenance.resetAll({}, options());
      environment.reload(next || '/');
      return null;
    },
  };

  /** Runs one maintenance action (one at a time); the notice to show, if any. */
  function run(action: MaintenanceAction): Promise<ActionNotice> {
    return runAction(action, actions[action]);
  }

  return { state, load, set, setLanguage, run };
}
