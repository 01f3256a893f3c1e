import { createI18n } from 'vue-i18n';
import { catalogues, fallbackLanguage } from './catalogues';

export function createAppI18n() {
  return createI18n({
    legacy: false,
    locale: fallbackLanguage,
    fallbackLocale: fallbackLanguage,
    missingWarn: false,
    fallbackWarn: false,
    messages: catalogues,
  });
}

/** The application's one instance, for code outside components (dialogs, the debug log). */
export const i18n = createAppI18n();

export function translate(key: string, values: Record<string, unknown> = {}): string {
  return i18n.global.t(key, values);
}

/**
 * Makes `language` the interface language. A code without a catalogue (such as "auto") shows the
 * English texts; a key missing from a catalogue falls back to English.
 */
export function setInterfaceLanguage(language: string | null | undefined): void {
  const code = language && language in catalogues ? language : fallbackLanguage;
  i18n.global.locale.value = code;
  document.documentElement.lang = code;
}
