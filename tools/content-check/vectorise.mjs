// The content check's input vector, the same rule as the client core's vectoriser
// (core/content_check/vectoriser.cpp): the text is lower-cased, and input i is 1 when vocabulary
// entry i occurs in it with no word character directly before or after it. Word characters are
// letters, combining marks and digits of any script, the underscore and the typographic apostrophe
// (U+2019), so Cyrillic and accented words have boundaries like English ones. A plain scan with
// indexOf: no regular expression is built from the entries.

const wordCharacter = /^[\p{L}\p{M}\p{N}_\u2019]$/u;

export function isWordCharacter(codePoint) {
  return wordCharacter.test(String.fromCodePoint(codePoint));
}

function codePointBefore(text, index) {
  if (index <= 0) return undefined;
  const low = text.charCodeAt(index - 1);
  if (index >= 2 && low >= 0xdc00 && low <= 0xdfff) {
    const high = text.charCodeAt(index - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.codePointAt(index - 2);
  }
  return low;
}

export function occursAsWords(lowered, entry) {
  if (entry.length === 0) return false;
  for (let at = lowered.indexOf(entry); at !== -1; at = lowered.indexOf(entry, at + 1)) {
    const before = codePointBefore(lowered, at);
    const after = lowered.codePointAt(at + entry.length);
    if ((before === undefined || !isWordCharacter(before)) && (after === undefined || !isWordCharacter(after))) {
      return true;
    }
  }
  return false;
}

export function vectorise(text, vocabulary) {
  const lowered = text.toLowerCase();
  return vocabulary.map((entry) => (occursAsWords(lowered, entry) ? 1 : 0));
}
