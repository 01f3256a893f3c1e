// The interface texts. Each language is a folder of catalogue files, one per area of the client
// (locales/<language>/<area>.json); the files of a language are merged into one message tree.
// English is the fallback for a missing key and ships with the main chunk; every other language
// is loaded when it is chosen.
type MessageTree = { [key: string]: string | MessageTree };

const englishFiles = import.meta.glob<MessageTree>('../locales/en/*.json', { eager: true, import: 'default' });
const otherFiles = import.meta.glob<MessageTree>(['../locales/*/*.json', '!../locales/en/*.json'], { import: 'default' });

function mergeInto(target: MessageTree, source: MessageTree): void {
  for (const [key, value] of Object.entries(source)) {
    const existing = target[key];
    if (typeof value === 'object' && typeof existing === 'object') {
      mergeInto(existing, value);
    } else {
      target[key] = typeof value === 'object' ? structuredClone(value) : value;
    }
  }
}

function languageOf(path: string): string | undefined {
  return /locales\/([^/]+)\//.exec(path)?.[1];
}

function merged(trees: [string, MessageTree][]): MessageTree {
  const catalogue: MessageTree = {};
  for (const [, tree] of trees.sort(([a], [b]) => a.localeCompare(b))) {
    mergeInto(catalogue, tree);
  }
  return catalogue;
}

export const fallbackLanguage = 'en';
export const english = merged(Object.entries(englishFiles));
export type { MessageTree };

/** Every language with a catalogue. */
export const languages: readonly string[] = [
  fallbackLanguage,
  ...new Set(Object.keys(otherFiles).flatMap((path) => languageOf(path) ?? [])),
].sort();

export function hasCatalogue(language: string): boolean {
  return languages.includes(language);
}

const loading = new Map<string, Promise<MessageTree>>();

/** The catalogue of `language` (one of `languages`), loaded on the first call. */
export function loadCatalogue(language: string): Promise<MessageTree> {
  if (language === fallbackLanguage) {
    return Promise.resolve(english);
  }
  let catalogue = loading.get(language);
  if (!catalogue) {
    const files = Object.entries(otherFiles).filter(([path]) => languageOf(path) === language);
    catalogue = Promise.all(files.map(async ([path, load]): Promise<[string, MessageTree]> => [path, await load()])).then(merged);
    // A failed load may be tried again.
    catalogue.catch(() => loading.delete(language));
    loading.set(language, catalogue);
  }
  return catalogue;
}

/** The English text of a dotted message key (tests compare what screens show with it). */
export function englishText(key: string): string {
  let node: string | MessageTree | undefined = english;
  for (const part of key.split('.')) {
    node = typeof node === 'object' ? node[part] : undefined;
  }
  if (typeof node !== 'string') {
    throw new Error(`no English text for ${key}`);
  }
  return node;
}
