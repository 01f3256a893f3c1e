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
