// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clockText } from './clockText';

describe('mm:ss', () => {
  it.each([
    [0, '00:00'],
    [9.9, '00:09'],
    [61, '01:01'],
    [3599, '59:59'],
    [6000, '100:00'],
    [-4, '00:00'],
    [Number.POSITIVE_INFINITY, '00:00'],
  ])('%d seconds show as %s', (seconds, text) => {
    expect(clockText(seconds)).toBe(text);
  });
});
