// @vitest-environment node
// The waveform's peaks and bars: 1 px bars with 1 px gaps, corner radius 3, 48 px high.
import { describe, expect, it } from 'vitest';
import { barCount, drawWaveform, peaks } from './waveform';

describe('waveform', () => {
  it.each([
    [1, 1],
    [2, 1],
    [3, 2],
    [200, 100],
    [201, 101],
  ])('%i px hold %i bars', (width, bars) => {
    expect(barCount(width)).toBe(bars);
  });

  it('takes the loudest sample of each run, scaled to the loudest', () => {
    expect(peaks(new Float32Array([0.125, -0.5, 0.25, 0.25, 0, -0.0625]), 3)).toEqual([1, 0.5, 0.125]);
    expect(peaks(new Float32Array([]), 2)).toEqual([0, 0]);
    expect(peaks(new Float32Array([0, 0]), 4)).toEqual([0, 0, 0, 0]);
  });

  it('draws the played bars in the progress colour', () => {
    const bars: { x: number; y: number; width: number; height: number; radius: unknown; colour: string }[] = [];
    let colour = '';
    const context = {
      clearRect: () => {},
      beginPath: () => {},
      fill: () => {},
      set fillStyle(value: string) {
        colour = value;
      },
      roundRect: (x: number, y: number, width: number, height: number, radius: unknown) => bars.push({ x, y, width, height, radius, colour }),
    } as unknown as CanvasRenderingContext2D;
    drawWaveform(context, 8, [1, 0.5, 0, 1], 0.5, { wave: 'grey', progress: 'blue' });
    expect(bars).toEqual([
      { x: 0, y: 0, width: 1, height: 48, radius: 3, colour: 'blue' },
      { x: 2, y: 12, width: 1, height: 24, radius: 3, colour: 'blue' },
      { x: 4, y: 23, width: 1, height: 2, radius: 3, colour: 'grey' },
      { x: 6, y: 0, width: 1, height: 48, radius: 3, colour: 'grey' },
    ]);
  });
});
