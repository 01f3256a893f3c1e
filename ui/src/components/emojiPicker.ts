// The emoji picker (emoji-picker-element), loaded the first time it is opened. Its emoji data ships
// with the app (no request leaves it) in the interface language where the library has it; the
// picker's own labels come from the library's translations.
import type { Picker } from 'emoji-picker-element';

const data = import.meta.glob<string>('/node_modules/emoji-picker-element-data/{en,de,es,fr,pt,ru}/emojibase/data.json', {
  query: '?url',
  import: 'default',
});
const labels: Record<string, () => Promise<{ default: Picker['i18n'] }>> = {
  de: () => import('emoji-picker-element/i18n/de.js'),
  es: () => import('emoji-picker-element/i18n/es.js'),
  fr: () => import('emoji-picker-element/i18n/fr.js'),
  pt: () => import('emoji-picker-element/i18n/pt_PT.js'),
  ru: () => import('emoji-picker-element/i18n/ru_RU.js'),
};

/** A new picker element for `language` (English where the language has no data). */
export async function createEmojiPicker(language: string): Promise<Picker> {
  const code = Object.keys(data).some((path) => path.includes(`/${language}/`)) ? language : 'en';
  const [{ Picker: PickerElement }, dataSource, i18n] = await Promise.all([
    import('emoji-picker-element'),
    data[`/node_modules/emoji-picker-element-data/${code}/emojibase/data.json`]!(),
    labels[code]?.().then((module) => module.default),
  ]);
  return new PickerElement({ dataSource, locale: code, ...(i18n ? { i18n } : {}) });
}
