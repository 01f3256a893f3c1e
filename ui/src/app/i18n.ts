import { createI18n } from 'vue-i18n';
import { english, fallbackLanguage, hasCatalogue, loadCatalogue, type MessageTree } from './catalogues';

export function createAppI18n() {
  const messages: Record<string, MessageTree> = { [fallbackLanguage]: english };
  return createI18n({
    legacy: false,
    locale: fallbackLanguage,
    fallbackLocale: fallbackLanguage,
    missingWarn: false,
    fallbackWarn: false,
    messages,
  });
}

/** The application's one instance, for code outside components (dialogs, the debug log). */
export const i18n = createAppI18n();

export function translate(key: string, values: Record<string, unknown> = {}): string {
  return i18n.global.t(key, values);
}

let latestChoice = 0;

/**
 * Makes `language` the interface language once its catalogue is loaded. A code without a
 * catalogue (such as "auto") shows the English texts; a key missing from a catalogue falls back to
 * English. When the choice changes again meanwhile, the later one wins.
 */
export async function setInterfaceLanguage(language: string | null | undefined): Promise<void> {
  const code = language && hasCatalogue(language) ? language : fallbackLanguage;
  const choice = ++latestChoice;
  if (!i18n.global.availableLocales.includes(code)) {
    const catalogue = await loadCatalogue(code);
    if (!i18n.global.availableLocales.includes(code)) {
      i18n.global.setLocaleMessage(code, catalogue);
    }
  }
  if (choice === latestChoice) {
    i18n.global.locale.value = code;
    document.documentElement.lang = code;
  }
}
