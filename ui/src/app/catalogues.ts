// The interface texts. Each language is a folder of catalogue files, one per area of the client
// (locales/<language>/<area>.json); the files of a language are merged into one message tree.
type MessageTree = { [key: string]: string | MessageTree };

const files = import.meta.glob<MessageTree>('../locales/*/*.json', { eager: true, import: 'default' });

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

function collectCatalogues(): Record<string, MessageTree> {
  const catalogues: Record<string, MessageTree> = {};
  for (const [path, tree] of Object.entries(files).sort(([a], [b]) => a.localeCompare(b))) {
    const language = /locales\/([^/]+)\//.exec(path)?.[1];
    if (language) {
      mergeInto((catalogues[language] ??= {}), tree);
    }
  }
  return catalogues;
}

export const catalogues = collectCatalogues();
export const fallbackLanguage = 'en';
export const english = catalogues[fallbackLanguage] as MessageTree;
export type { MessageTree };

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
