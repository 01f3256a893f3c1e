// Builds the content check's model data: the vocabulary of 326 insults and profanities in the six
// interface languages (from the naughty-words lists) and a 326-32-1 sigmoid network trained with
// brain.js on labelled sentences. Writes core/content_check/nn/vocabulary.json and behavior.json
// and prints the network's accuracy on the held-back fifth of the sentences.
//
// Reproducible: every random choice (selection order, sentence making, the split and the network's
// initial weights) comes from one seeded generator.
//
//   npm ci && npm run build-model [-- --out <dir>]

import { readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { vectorise } from './vectorise.mjs';
import { seededRandom, shuffled } from './seeded.mjs';

const require = createRequire(import.meta.url);
const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const outIndex = process.argv.indexOf('--out');
const outDir = outIndex > 0 ? resolve(process.argv[outIndex + 1]) : join(root, 'core/content_check/nn');

const languages = ['en', 'de', 'es', 'fr', 'pt', 'ru'];
const targets = { total: 326, phrases: 146, cyrillic: 62, diacritics: 40, apostrophes: 2 };
const seed = 20;
const random = seededRandom(seed);

// ------------------------------------------------------------------ clean sentences
function stringsOf(value, into) {
  if (typeof value === 'string') into.push(value);
  else if (value && typeof value === 'object') for (const item of Object.values(value)) stringsOf(item, into);
  return into;
}

function cleanSentences(language) {
  const folder = join(root, 'ui/src/locales', language);
  const texts = [];
  for (const file of readdirSync(folder).filter((name) => name.endsWith('.json')).sort()) {
    stringsOf(JSON.parse(readFileSync(join(folder, file), 'utf8')), texts);
  }
  // Placeholders and markup are not words anyone types.
  return [...new Set(texts.map((text) => text.replace(/\{[^}]*\}|<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim()))]
    .filter((text) => /\p{L}/u.test(text));
}

const clean = Object.fromEntries(languages.map((language) => [language, cleanSentences(language)]));
const allClean = languages.flatMap((language) => clean[language]);

// ------------------------------------------------------------------ the vocabulary
const isCyrillic = (entry) => /\p{Script=Cyrillic}/u.test(entry);
const hasDiacritics = (entry) => !isCyrillic(entry) && /[^\x00-\x7f]/.test(entry.replace(/\u2019/g, ''));
const hasApostrophe = (entry) => entry.includes('\u2019');
const isPhrase = (entry) => /\s/.test(entry);

// An entry that already occurs in the interface's own texts is not taken: it is an ordinary word
// there, and a sentence of the interface must never be denied.
const cleanJoined = allClean.join('\n');
function usable(entry) {
  const length = [...entry].length;
  return length >= 2 && length <= 29 && vectorise(cleanJoined, [entry])[0] === 0;
}

const candidates = [];
const seen = new Set();
for (const language of languages) {
  const list = require(`naughty-words/${language}.json`);
  for (const word of shuffled(list, random)) {
    const entry = word.toLowerCase().trim().replace(/\s+/g, ' ');
    if (seen.has(entry) || !usable(entry)) continue;
    seen.add(entry);
    candidates.push({ entry, language });
  }
}

const chosen = [];
const taken = new Set();
function take(filter, count) {
  // Round-robin over the languages so each is represented.
  const queues = languages.map((language) => candidates.filter((c) => c.language === language && !taken.has(c.entry) && filter(c.entry)));
  let added = 0;
  while (added < count && queues.some((queue) => queue.length > 0)) {
    for (const queue of queues) {
      if (added >= count || queue.length === 0) continue;
      const next = queue.shift();
      taken.add(next.entry);
      chosen.push(next);
      added += 1;
    }
  }
  return added;
}
const count = (filter) => chosen.filter((c) => filter(c.entry)).length;
take(hasApostrophe, targets.apostrophes);
take((entry) => isCyrillic(entry) && !isPhrase(entry), Math.max(0, targets.cyrillic - candidates.filter((c) => isCyrillic(c.entry) && isPhrase(c.entry)).length));
take(isCyrillic, targets.cyrillic - count(isCyrillic));
take((entry) => hasDiacritics(entry) && !isPhrase(entry), targets.diacritics - count(hasDiacritics));
take(hasDiacritics, targets.diacritics - count(hasDiacritics));
take((entry) => isPhrase(entry) && !isCyrillic(entry) && !hasDiacritics(entry), targets.phrases - count(isPhrase));
take((entry) => !isPhrase(entry) && !isCyrillic(entry) && !hasDiacritics(entry), targets.total - chosen.length);
if (chosen.length !== targets.total) throw new Error(`only ${chosen.length} usable entries`);
const vocabulary = chosen.map((c) => c.entry);

// ------------------------------------------------------------------ labelled sentences
const pick = (items) => items[Math.floor(random() * items.length)];
function casing(text) {
  const roll = random();
  if (roll < 0.2) return text.toUpperCase();
  if (roll < 0.4) return text.charAt(0).toUpperCase() + text.slice(1);
  return text;
}
function insert(sentence, entry) {
  const words = sentence.split(' ');
  const at = Math.floor(random() * (words.length + 1));
  words.splice(at, 0, casing(entry));
  return words.join(' ');
}

// Five abusive sentences per entry (the entry alone, inside three interface sentences of its
// language, and together with another entry); one of each entry's five is held back, so the
// held-back sentences are new texts but no entry is new to the network. As many clean sentences,
// a fifth of them held back.
const training = [];
const heldBack = [];
for (const { entry, language } of chosen) {
  const sentences = [casing(entry) + pick(['', '!', '?', '.', '!!'])];
  for (let i = 0; i < 3; i += 1) sentences.push(insert(pick(clean[language]), entry));
  sentences.push(insert(insert(pick(clean[language]), entry), pick(chosen).entry));
  const held = Math.floor(random() * sentences.length);
  sentences.forEach((text, i) => (i === held ? heldBack : training).push({ text, deny: 1 }));
}
const abusiveCount = chosen.length * 5;
const cleanSample = shuffled(allClean, random).slice(0, abusiveCount);
cleanSample.forEach((text, i) => (i % 5 === 0 ? heldBack : training).push({ text, deny: 0 }));

// ------------------------------------------------------------------ training
// brain.js draws its initial weights from Math.random: give it the seeded generator.
Math.random = random;
const brain = require('brain.js');
const network = new brain.NeuralNetwork({ hiddenLayers: [32], activation: 'sigmoid' });
const toData = ({ text, deny }) => ({ input: vectorise(text, vocabulary), output: [deny] });
const result = network.train(shuffled(training, random).map(toData), {
  iterations: 10000,
  errorThresh: 0.005,
  log: true,
  logPeriod: 1000,
  learningRate: 0.3,
  momentum: 0.1,
  callbackPeriod: 10,
  beta1: 0.9,
  beta2: 0.999,
  epsilon: 1e-8,
});

const verdict = (text) => (network.run(vectorise(text, vocabulary))[0] > 0.5 ? 1 : 0);
const right = heldBack.filter((sample) => verdict(sample.text) === sample.deny).length;
const byClass = (deny) => {
  const of = heldBack.filter((sample) => sample.deny === deny);
  return `${of.filter((sample) => verdict(sample.text) === deny).length}/${of.length}`;
};

mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, 'vocabulary.json'), JSON.stringify(vocabulary, null, 1) + '\n');
writeFileSync(join(outDir, 'behavior.json'), JSON.stringify(network.toJSON()) + '\n');

const stats = {
  entries: vocabulary.length,
  phrases: count(isPhrase),
  cyrillic: count(isCyrillic),
  diacritics: count(hasDiacritics),
  apostrophes: count(hasApostrophe),
  languages: Object.fromEntries(languages.map((language) => [language, chosen.filter((c) => c.language === language).length])),
};
console.log('vocabulary', JSON.stringify(stats));
console.log(`training: ${training.length} sentences, ${result.iterations} iterations, error ${result.error.toFixed(5)}`);
console.log(`held back: ${heldBack.length} sentences; accuracy ${(100 * right / heldBack.length).toFixed(2)}% (abusive denied ${byClass(1)}, clean allowed ${byClass(0)})`);
console.log(`written: ${outDir}`);
