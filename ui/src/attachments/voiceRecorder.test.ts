// @vitest-environment node
// The voice recorder: audio mode and the counter while recording, a WAV voice file handed to the
// core on stop, the bin and the chat button discarding it, a refused microphone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { fakeAttachments, keptBytes } from './attachmentsFake.testing';
import type { PcmCapture } from './pcmCapture';
import { createVoiceRecorder } from './voiceRecorder.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const toasts = vi.hoisted(() => [] as string[]);
vi.mock('@/components/toasts', () => ({ showToast: async (text: string) => void toasts.push(text) }));

function microphone() {
  const captures: { cancelled: boolean }[] = [];
  const start = async (): Promise<PcmCapture> => {
    const capture = { cancelled: false };
    captures.push(capture);
    return {
      stop: () => ({ samples: [new Float32Array([0, 0.5]), new Float32Array([-0.5])], sampleRate: 16_000 }),
      cancel: () => void (capture.cancelled = true),
    };
  };
  return { start, captures };
}

describe('voice recorder', () => {
  beforeEach(() => {
    fakeCore.reset();
    toasts.length = 0;
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('records in audio mode counting seconds, and stop hands a WAV voice file to the core', async () => {
    const kept = fakeAttachments();
    const mic = microphone();
    const recorder = createVoiceRecorder('7', mic.start);
    await recorder.start();
    expect(recorder.state).toMatchObject({ mode: 'audio', recording: true, seconds: 0 });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(recorder.state.seconds).toBe(3);
    await recorder.stop();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(recorder.state).toMatchObject({ mode: 'audio', recording: false, seconds: 3 });
    const add = fakeCore.callsOf('attachments.add')[0]?.params;
    expect(add).toMatchObject({ chatId: '7', mimeType: 'audio/wav', voice: true, size: 44 + 6 });
    const voiceId = recorder.readyVoiceId();
    expect(voiceId).not.toBeNull();
    const bytes = keptBytes(kept.get(voiceId!)!);
    expect(String.fromCharCode(...bytes.subarray(0, 4), ...bytes.subarray(8, 12))).toBe('RIFFWAVE');
  });

  it('the bin discards the recorded file: text mode, counter 0, the core drops it', async () => {
    const kept = fakeAttachments();
    const recorder = createVoiceRecorder('7', microphone().start);
    await recorder.start();
    await vi.advanceTimersByTimeAsync(2_000);
    await recorder.stop();
    await recorder.discard();
    expect(recorder.state).toMatchObject({ mode: 'text', recording: false, seconds: 0, voiceId: null });
    expect(kept.size).toBe(0);
  });

  it('the chat button during recording stops the microphone and returns to text mode', async () => {
    fakeAttachments();
    const mic = microphone();
    const recorder = createVoiceRecorder('7', mic.start);
    await recorder.start();
    await vi.advanceTimersByTimeAsync(1_000);
    await recorder.discard();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(recorder.state).toMatchObject({ mode: 'text', recording: false, seconds: 0 });
    expect(mic.captures[0]?.cancelled).toBe(true);
    expect(fakeCore.callsOf('attachments.add')).toEqual([]);
  });

  it('a microphone refused or missing leaves text mode with a notice', async () => {
    const recorder = createVoiceRecorder('7', () => Promise.reject(new DOMException('denied', 'NotAllowedError')));
    await recorder.start();
    expect(recorder.state).toMatchObject({ mode: 'text', recording: false, starting: false });
    expect(toasts).toHaveLength(1);
  });

  it('a discard while the microphone is being asked for releases it when it comes', async () => {
    const mic = microphone();
    let grant!: () => void;
    const asked = new Promise<void>((resolve) => (grant = resolve));
    const recorder = createVoiceRecorder('7', async () => {
      await asked;
      return mic.start();
    });
    const starting = recorder.start();
    await recorder.discard();
    grant();
    await starting;
    expect(recorder.state).toMatchObject({ mode: 'text', recording: false, starting: false });
    expect(mic.captures[0]?.cancelled).toBe(true);
  });
});
