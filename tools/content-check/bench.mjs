// One round of the content check benchmark's baseline: the shipped network run by brain.js on the
// inputs of vectorise.mjs, for the texts the core's benchmark gives
// (core/content_check/bench/content_check_bench.cpp runs it). Prints {"checksPerSecond": N}.
//
//   node bench.mjs --texts <file with a JSON array of texts> [--checks N]

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { vectorise } from './vectorise.mjs';

const require = createRequire(import.meta.url);
const here = dirname(fileURLToPath(import.meta.url));
const argument = (name, otherwise) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : otherwise;
};
const texts = JSON.parse(readFileSync(argument('--texts'), 'utf8'));
const checks = Number(argument('--checks', '20000'));

const nn = join(here, '../../core/content_check/nn');
const brain = require('brain.js');
const network = new brain.NeuralNetwork().fromJSON(JSON.parse(readFileSync(join(nn, 'behavior.json'), 'utf8')));
const vocabulary = JSON.parse(readFileSync(join(nn, 'vocabulary.json'), 'utf8'));

let denied = 0;
const started = process.hrtime.bigint();
for (let i = 0; i < checks; i += 1) {
  if (network.run(vectorise(texts[i % texts.length], vocabulary))[0] > 0.5) denied += 1;
}
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
console.log(JSON.stringify({ checksPerSecond: checks / seconds, denied }));
