import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { debugState } from '@/app/debugLog';
import { pushHooks } from '@/app/pushHooks';
import { eventBus } from '@/app/eventBus';
import { i18n } from '@/app/i18n';
import { fakeCore } from '@/core/fakeCore.testing';
import { CoreError } from '@/core';
import type { SettingsReadersResult } from '@/core/app';
import type { CountersReloadResult } from '@/core/counters';
import { followSettingChanges } from './applySetting';
import { createAppSettings, languageChoice, type Environment } from './AppSettings.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const readers = (fields: Partial<SettingsReadersResult> = {}): SettingsReadersResult => ({
  dark: false,
  followSystemTheme: true,
  language: 'en',
  useCustomTimezone: false,
  weekStart: 1,
  replaceMomentsWithBlogs: false,
  replaceCallsWithContacts: false,
  debugMode: false,
  pushUsername: 'ann',
  ...fields,
});

const dark = () => document.documentElement.classList.contains('ion-palette-dark');

describe('settings screen', () => {
  let reloads: (string | undefined)[];
  let environment: Environment;
  let stored: Record<string, unknown>;

  beforeEach(() => {
    fakeCore.reset();
    reloads = [];
    environment = { languages: () => ['de-AT', 'en-US'], systemPrefersDark: () => false, reload: (path) => void reloads.push(path) };
    stored = {
      stored_settings_theme: 'auto',
      stored_settings_language: 'en',
      stored_settings_pushNotifications: true,
      stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation: true,
      stored_account_timezone: 'not a setting',
    };
    fakeCore.answers.set('settings.all', () => ({ ...stored }));
    fakeCore.answers.set('settings.readers', () => readers({ weekStart: stored.stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation === false ? 7 : 1 }));
    fakeCore.answers.set('settings.set', (params) => {
      stored[params.key] = params.value;
      return {};
    });
    fakeCore.answers.set('dates.reloadTimeZone', () => ({ zoneText: '', offsetMinutes: null, language: 'en' }));
  });

  afterEach(() => {
    vi.restoreAllMocks();
    eventBus.$off('updatereplaceMomentsWithBlogsValue');
    document.documentElement.classList.remove('ion-palette-dark');
    i18n.global.locale.value = 'en';
  });

  async function open() {
    const screen = createAppSettings({ signal: new AbortController().signal }, environment);
    await screen.load();
    return screen;
  }

  it('shows the settings by name, without other stored keys', async () => {
    const screen = await open();
    expect(screen.state.values).toEqual({ theme: 'auto', language: 'en', pushNotifications: true, useFirstDayOfTheWeekBasedOnCurrentLocation: true });
    expect(fakeCore.callsOf('settings.readers')[0]?.params).toEqual({ systemPrefersDark: false, languages: ['de-AT', 'en-US'] });
  });

  it('applies each change to what its readers show', async () => {
    const screen = await open();
    const moments: unknown[] = [];
    eventBus.$on('updatereplaceMomentsWithBlogsValue', (value) => moments.push(value));

    await screen.set('theme', 'dark');
    expect(dark()).toBe(true);
    await screen.set('language', 'fr');
    expect(i18n.global.locale.value).toBe('fr');
    await screen.set('replaceMomentsWithBlogs', true);
    expect(moments).toEqual([true]);
    await screen.set('useFirstDayOfTheWeekBasedOnCurrentLocation', false);
    expect(screen.state.readers?.weekStart).toBe(7);
    expect(fakeCore.callsOf('dates.reloadTimeZone')).toHaveLength(1);
    expect(stored).toMatchObject({ stored_settings_theme: 'dark', stored_settings_language: 'fr', stored_settings_replaceMomentsWithBlogs: true });
  });

  it('shows the readers of the latest change when an earlier answer arrives late', async () => {
    const screen = await open();
    const answers: Array<(result: SettingsReadersResult) => void> = [];
    fakeCore.answers.set('settings.readers', () => new Promise((resolve) => answers.push(resolve)));
    const first = screen.set('useFirstDayOfTheWeekBasedOnCurrentLocation', false);
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    const second = screen.set('useFirstDayOfTheWeekBasedOnCurrentLocation', true);
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]?.(readers({ weekStart: 1 }));
    await second;
    answers[0]?.(readers({ weekStart: 7 }));
    await first;
    expect(screen.state.readers?.weekStart).toBe(1);
  });

  it('signs this device out of push and in again through the push switch, and shows the old value when a change fails', async () => {
    const screen = await open();
    const identity: string[] = [];
    vi.spyOn(pushHooks, 'signIn').mockImplementation(async (username) => void identity.push(`in ${username}`));
    vi.spyOn(pushHooks, 'signOut').mockImplementation(async () => void identity.push('out'));
    fakeCore.answers.set('settings.setPush', (params) => ({ pushUsername: params.enabled ? 'ann' : null }));
    await screen.set('pushNotifications', false);
    await screen.set('pushNotifications', true);
    expect(fakeCore.callsOf('settings.setPush').map((call) => call.params)).toEqual([{ enabled: false }, { enabled: true }]);
    expect(identity).toEqual(['out', 'in ann']);
    expect(fakeCore.callsOf('settings.set')).toEqual([]);

    fakeCore.answers.set('settings.set', () => Promise.reject(new CoreError(-32000, 'store closed')));
    expect(await screen.set('theme', 'dark')).toBe(false);
    expect(screen.state.values.theme).toBe('auto');
    expect(dark()).toBe(false);
  });

  it('uses the language the core picks from the system for "Use system language"', async () => {
    const screen = await open();
    fakeCore.answers.set('settings.useSystemLanguage', () => ({ language: 'de' }));
    await screen.setLanguage('system');
    expect(fakeCore.callsOf('settings.useSystemLanguage')[0]?.params).toEqual({ languages: ['de-AT', 'en-US'] });
    expect(i18n.global.locale.value).toBe('de');
    expect(languageChoice(screen.state.values.language)).toBe('de');
    expect(languageChoice('auto')).toBe('system');
  });

  it.each([
    ['clearCache', 'store.clearApplicationCache', [undefined]],
    ['clearMedia', 'media.clearCache', [undefined]],
    ['reset', 'maintenance.resetAll', ['/login']],
  ] as const)('%s runs its core method, then reloads', async (action, method, expected) => {
    fakeCore.answers.set('store.clearApplicationCache', () => ({}));
    fakeCore.answers.set('media.clearCache', () => ({}));
    fakeCore.answers.set('maintenance.resetAll', () => ({ next: '/login' }));
    const screen = await open();
    expect(await screen.run(action)).toBeNull();
    expect(fakeCore.callsOf(method)).toHaveLength(1);
    expect(reloads).toEqual(expected);
  });

  it('does not reload when the reset failed', async () => {
    fakeCore.answers.set('maintenance.resetAll', () => Promise.reject(new CoreError(-32000, 'offline')));
    const screen = await open();
    expect(await screen.run('reset')).toBe('failed');
    expect(reloads).toEqual([]);
  });

  it.each([
    ['testConnection', true, 'stable'],
    ['testConnection', false, 'unstable'],
    ['testPush', true, 'pushSent'],
    ['recount', true, 'recounted'],
  ] as const)('%s (%s) tells "%s"', async (action, outcome, notice) => {
    fakeCore.answers.set('maintenance.testConnection', () => ({ stable: outcome }));
    fakeCore.answers.set('maintenance.testPush', () => ({ sent: outcome }));
    fakeCore.answers.set('maintenance.recountCounters', () => ({ recounted: outcome }));
    fakeCore.answers.set('counters.reload', () => ({}) as CountersReloadResult);
    const screen = await open();
    expect(await screen.run(action)).toBe(notice);
  });

  it('signs push in afresh before the test notification, and reloads the counters after a recount', async () => {
    const order: string[] = [];
    vi.spyOn(pushHooks, 'signIn').mockImplementation(async (username) => void order.push(`push in ${username}`));
    fakeCore.answers.set('maintenance.testPush', () => (order.push('test'), { sent: true }));
    fakeCore.answers.set('maintenance.recountCounters', () => (order.push('recount'), { recounted: true }));
    fakeCore.answers.set('counters.reload', () => (order.push('reload'), {}) as CountersReloadResult);
    const screen = await open();
    await screen.run('testPush');
    await screen.run('recount');
    expect(order).toEqual(['push in ann', 'test', 'recount', 'reload']);
  });

  it('runs one action at a time', async () => {
    let finish: (value: { sent: boolean }) => void = () => undefined;
    fakeCore.answers.set('maintenance.testPush', () => new Promise((resolve) => (finish = resolve)));
    const screen = await open();
    const first = screen.run('testPush');
    await vi.waitFor(() => expect(screen.state.running).toBe('testPush'));
    expect(await screen.run('testPush')).toBeNull();
    finish({ sent: true });
    expect(await first).toBe('pushSent');
    expect(fakeCore.callsOf('maintenance.testPush')).toHaveLength(1);
    expect(screen.state.running).toBeNull();
  });
});

describe('setting changes published by the core', () => {
  beforeEach(() => fakeCore.reset());
  afterEach(() => {
    eventBus.$off('updatereplaceCallsWithContactsValue');
    document.documentElement.classList.remove('ion-palette-dark');
    debugState.debugMode = false;
  });

  it('reach their readers while followed', async () => {
    const calls: unknown[] = [];
    eventBus.$on('updatereplaceCallsWithContactsValue', (value) => calls.push(value));
    const stop = followSettingChanges();
    fakeCore.emit({ type: 'settings.changed', key: 'stored_settings_replaceCallsWithContacts', value: true });
    fakeCore.emit({ type: 'settings.changed', key: 'stored_settings_theme', value: 'dark' });
    fakeCore.emit({ type: 'settings.changed', key: 'stored_settings_enableDebugMode', value: true });
    await vi.waitFor(() => expect(dark()).toBe(true));
    expect(calls).toEqual([true]);
    expect(debugState.debugMode).toBe(true);
    stop();
    fakeCore.emit({ type: 'settings.changed', key: 'stored_settings_replaceCallsWithContacts', value: false });
    expect(calls).toEqual([true]);
  });
});
