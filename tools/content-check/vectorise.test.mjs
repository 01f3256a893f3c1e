// The training inputs follow the core's word boundaries: the same cases as the core's vectoriser
// test (core/content_check/tests/boundaries.json). Run by ctest, or: node --test vectorise.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { vectorise } from './vectorise.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const cases = JSON.parse(readFileSync(join(here, '../../core/content_check/tests/boundaries.json'), 'utf8'));

test('an entry occurs only as whole words, as in the core', () => {
  assert.ok(cases.length > 30);
  for (const { group, text, entry, occurs } of cases) {
    assert.deepEqual(vectorise(text, [entry]), [occurs ? 1 : 0], `${group}: "${entry}" in "${text}"`);
  }
});

test('capitals give the same inputs as lower case', () => {
  const vocabulary = ['shut up', 'idiot', 'жопа'];
  assert.deepEqual(vectorise('SHUT UP, IDIOT ЖОПА', vocabulary), vectorise('shut up, idiot жопа', vocabulary));
});
