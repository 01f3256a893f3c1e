// Every language has exactly the English keys: a missing key would show English, an extra key is a
// text nobody reads.
import { describe, expect, it } from 'vitest';
import { english, languages as loadable, loadCatalogue, type MessageTree } from './catalogues';

const languages = ['en', 'ru', 'es', 'fr', 'pt', 'de'];

function keysOf(tree: MessageTree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'string' ? [`${prefix}${key}`] : keysOf(value, `${prefix}${key}.`),
  );
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1] ?? '').sort();
}

describe('catalogues', () => {
  const englishKeys = keysOf(english).sort();

  it('exist for the six languages', () => {
    expect([...loadable].sort()).toEqual([...languages].sort());
  });

  it.each(languages.filter((language) => language !== 'en'))('%s has exactly the English keys and placeholders', async (language) => {
    const catalogue = await loadCatalogue(language);
    const keys = keysOf(catalogue).sort();
    expect(englishKeys.filter((key) => !keys.includes(key)), 'missing').toEqual([]);
    expect(keys.filter((key) => !englishKeys.includes(key)), 'not in English').toEqual([]);
    const lookup = (tree: MessageTree, key: string) =>
      key.split('.').reduce<string | MessageTree | undefined>((node, part) => (typeof node === 'object' ? node[part] : undefined), tree);
    for (const key of englishKeys) {
      const text = lookup(catalogue, key);
      expect(typeof text === 'string' && text.trim() !== '', `${language} ${key} is empty`).toBe(true);
      expect(placeholders(String(text)), `${language} ${key} placeholders`).toEqual(placeholders(String(lookup(english, key))));
    }
  });
});

describe('interface language', () => {
  it('starts with English only, loads a language when chosen, lets the later choice win and shows English for a code without a catalogue', async () => {
    const { i18n, setInterfaceLanguage } = await import('./i18n');
    expect(i18n.global.availableLocales).toEqual(['en']);

    await setInterfaceLanguage('fr');
    expect(i18n.global.locale.value).toBe('fr');
    expect(document.documentElement.lang).toBe('fr');
    expect([...i18n.global.availableLocales].sort()).toEqual(['en', 'fr']);

    // German still loads when English is chosen right after it: English stays.
    await Promise.all([setInterfaceLanguage('de'), setInterfaceLanguage('en')]);
    expect(i18n.global.locale.value).toBe('en');
    expect([...i18n.global.availableLocales].sort()).toEqual(['de', 'en', 'fr']);

    await setInterfaceLanguage('de');
    await setInterfaceLanguage('auto');
    expect(i18n.global.locale.value).toBe('en');
    expect(document.documentElement.lang).toBe('en');
  });
});
