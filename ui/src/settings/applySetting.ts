// What a changed setting does to the screens already shown: the palette, the interface language,
// the bottom menu's replacements, the debug console and the dates' time zone. The core publishes
// every such change ("settings.changed"); followSettingChanges applies them all while the app runs.
import { debugLog, debugState } from '@/app/debugLog';
import { eventBus } from '@/app/eventBus';
import { setInterfaceLanguage } from '@/app/i18n';
import { applyTheme } from '@/app/theme';
import { onSettingsChanged } from '@/core/app';
import { dates } from '@/core/dates';

/** The bottom menu's replacements, with the event-bus names their readers listen to. */
export const replacementEvents: Record<string, string> = {
  stored_settings_replaceMomentsWithBlogs: 'updatereplaceMomentsWithBlogsValue',
  stored_settings_replaceCallsWithContacts: 'updatereplaceCallsWithContactsValue',
};

const timeKeys = new Set(['stored_settings_useCustomTimezone', 'stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation', 'stored_account_timezone', 'stored_account_week_start']);

export async function applySetting(key: string, value: unknown): Promise<void> {
  if (key === 'stored_settings_theme') {
    applyTheme(typeof value === 'string' ? value : 'auto');
  } else if (key === 'stored_settings_language') {
    await setInterfaceLanguage(typeof value === 'string' ? value : null);
  } else if (key === 'stored_settings_enableDebugMode') {
    debugState.debugMode = value === true;
  } else if (key in replacementEvents) {
    eventBus.$emit(replacementEvents[key] ?? '', value === true);
  } else if (timeKeys.has(key)) {
    await dates.reloadTimeZone().catch((error: unknown) => debugLog(error, 'Time zone reload failed'));
  }
}

/** Applies every change the core publishes; returns how to stop. */
export function followSettingChanges(): () => void {
  return onSettingsChanged((update) => {
    applySetting(update.key, update.value).catch((error: unknown) => debugLog(error, 'Applying a setting failed'));
  });
}
