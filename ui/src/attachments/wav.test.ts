// @vitest-environment node
// The voice file is real WAV: a RIFF header a player reads, 16-bit PCM mono samples.
import { describe, expect, it } from 'vitest';
import { encodeWav, joinSamples, pcm16 } from './wav';

describe('WAV', () => {
  it('writes the RIFF header of 16-bit mono PCM at the recording rate', () => {
    const wav = encodeWav(new Float32Array([0, 0.5, -0.5]), 48_000);
    const view = new DataView(wav.buffer);
    const text = (offset: number) => String.fromCharCode(...wav.subarray(offset, offset + 4));
    expect(wav.length).toBe(44 + 6);
    expect([text(0), text(8), text(12), text(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect(view.getUint32(4, true)).toBe(36 + 6);
    expect(view.getUint16(20, true)).toBe(1);
    expect(view.getUint16(22, true)).toBe(1);
    expect(view.getUint32(24, true)).toBe(48_000);
    expect(view.getUint32(28, true)).toBe(96_000);
    expect(view.getUint16(32, true)).toBe(2);
    expect(view.getUint16(34, true)).toBe(16);
    expect(view.getUint32(40, true)).toBe(6);
    expect([view.getInt16(44, true), view.getInt16(46, true), view.getInt16(48, true)]).toEqual([0, 16384, -16384]);
  });

  it.each([
    [0, 0],
    [1, 32767],
    [-1, -32768],
    [2, 32767],
    [-3, -32768],
    [Number.NaN, 0],
  ])('sample %d is %d', (sample, value) => {
    expect(pcm16(sample)).toBe(value);
  });

  it('joins the recorded blocks in order', () => {
    expect([...joinSamples([new Float32Array([1, 2]), new Float32Array([]), new Float32Array([3])])]).toEqual([1, 2, 3]);
  });
});
