// A voice file's samples for its waveform: fetched and decoded with Web Audio once per link (the
// players of one link share it). A file that cannot be fetched or decoded draws a flat waveform.
const decoded = new Map<string, Promise<Float32Array>>();

async function decode(url: string): Promise<Float32Array> {
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`waveform fetch ${response.status}`);
  }
  const data = await response.arrayBuffer();
  const context = new OfflineAudioContext(1, 1, 8000);
  const buffer = await context.decodeAudioData(data);
  return buffer.getChannelData(0);
}

export function samplesOf(url: string): Promise<Float32Array> {
  let samples = decoded.get(url);
  if (!samples) {
    samples = decode(url).catch(() => new Float32Array(0));
    decoded.set(url, samples);
    // Keeps the last few links only.
    if (decoded.size > 32) {
      decoded.delete(decoded.keys().next().value as string);
    }
  }
  return samples;
}
