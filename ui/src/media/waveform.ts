// The voice player's waveform: peaks of the decoded samples, one per bar, and their drawing (bars
// 1 px wide with 1 px gaps, corner radius 3, the played part in the progress colour).
export const waveHeight = 48;
export const barWidth = 1;
export const barGap = 1;
export const barRadius = 3;

/** How many bars fit in `width` pixels. */
export const barCount = (width: number): number => Math.max(1, Math.floor((width + barGap) / (barWidth + barGap)));

/** The loudest absolute sample of each of `bars` equal runs, scaled so the loudest bar is 1. */
export function peaks(samples: Float32Array, bars: number): number[] {
  const result = new Array<number>(bars).fill(0);
  if (samples.length === 0 || bars <= 0) {
    return result;
  }
  const run = samples.length / bars;
  let loudest = 0;
  for (let bar = 0; bar < bars; bar += 1) {
    const from = Math.floor(bar * run);
    const to = Math.max(from + 1, Math.floor((bar + 1) * run));
    let peak = 0;
    for (let index = from; index < to && index < samples.length; index += 1) {
      peak = Math.max(peak, Math.abs(samples[index] ?? 0));
    }
    result[bar] = peak;
    loudest = Math.max(loudest, peak);
  }
  return loudest === 0 ? result : result.map((peak) => peak / loudest);
}

export interface WaveColours {
  wave: string;
  progress: string;
}

/** Draws `levels` (0..1) on `context` of `width` x 48 px; bars before `played` (0..1) in the progress colour. */
export function drawWaveform(context: CanvasRenderingContext2D, width: number, levels: readonly number[], played: number, colours: WaveColours): void {
  context.clearRect(0, 0, width, waveHeight);
  const playedBars = Math.round(levels.length * Math.max(0, Math.min(1, played)));
  levels.forEach((level, bar) => {
    // A silent stretch still shows a dot, so the bar's place is seen.
    const height = Math.max(2, Math.round(level * waveHeight));
    context.fillStyle = bar < playedBars ? colours.progress : colours.wave;
    context.beginPath();
    context.roundRect(bar * (barWidth + barGap), (waveHeight - height) / 2, barWidth, height, barRadius);
    context.fill();
  });
}
