// The composer's voice recorder: text or audio mode, the recording flag and the seconds counted
// once per second, the recorded file (WAV, encoded here) handed to the core as the chat's voice
// file, the bin that discards it and the chat button that discards a recording and returns to text.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { isNoResult } from '@/core';
import { attachments } from '@/core/attachments';
import { showToast } from '@/components/toasts';
import { handOver } from './handOver';
import { startPcmCapture, type PcmCapture } from './pcmCapture';
import { encodeWav, joinSamples } from './wav';

export interface VoiceRecorderState {
  mode: 'text' | 'audio';
  recording: boolean;
  /** Asking for the microphone. */
  starting: boolean;
  seconds: number;
  /** The recorded file the core keeps (its id goes with the message as voiceId). */
  voiceId: string | null;
  /** The hand-over of the recorded file: 0 to 1. */
  progress: number;
}

// The core names the voice file when it uploads it; this name only carries the type.
const recordingName = 'voice.wav';

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

export function createVoiceRecorder(chatId: string, microphone: () => Promise<PcmCapture> = startPcmCapture) {
  const state = reactive<VoiceRecorderState>({ mode: 'text', recording: false, starting: false, seconds: 0, voiceId: null, progress: 0 });
  let capture: PcmCapture | null = null;
  let counter: ReturnType<typeof setInterval> | undefined;
  // A recording ended (stopped, discarded) while the microphone was still being asked for.
  let attempt = 0;

  function stopCounting(): void {
    clearInterval(counter);
    counter = undefined;
  }

  async function start(): Promise<void> {
    if (state.recording || state.starting) {
      return;
    }
    const mine = ++attempt;
    state.mode = 'audio';
    state.starting = true;
    state.seconds = 0;
    try {
      const started = await microphone();
      if (mine !== attempt) {
        started.cancel();
        return;
      }
      capture = started;
      state.recording = true;
      counter = setInterval(() => (state.seconds += 1), 1000);
    } catch (error) {
      debugLog(error instanceof Error ? error.message : error, 'Microphone');
      state.mode = 'text';
      void showToast(translate('attachments.voice.noMicrophone'));
    } finally {
      if (mine === attempt) {
        state.starting = false;
      }
    }
  }

  /** The stop button: the recording becomes the voice file (WAV) the core keeps. */
  async function stop(): Promise<void> {
    if (!capture) {
      return;
    }
    stopCounting();
    const recording = capture.stop();
    capture = null;
    state.recording = false;
    const wav = encodeWav(joinSamples(recording.samples), recording.sampleRate);
    const file = new File([wav], recordingName, { type: 'audio/wav' });
    const mine = attempt;
    try {
      state.progress = 0;
      await handOver(
        chatId,
        file,
        (kept) => {
          if (mine === attempt) {
            state.voiceId = kept.id;
          } else {
            void attachments.remove({ chatId, id: kept.id }).catch((error: unknown) => report(error, 'attachments.remove'));
          }
        },
        (fraction) => (state.progress = fraction),
        { voice: true },
      );
    } catch (error) {
      report(error, 'attachments.add');
      if (mine === attempt) {
        await discard();
        void showToast(translate('attachments.voice.failed'));
      }
    }
  }

  /** The bin (after stopping) and the chat button (while recording): text mode, counter 0. */
  async function discard(): Promise<void> {
    attempt += 1;
    stopCounting();
    capture?.cancel();
    capture = null;
    const id = state.voiceId;
    Object.assign(state, { mode: 'text', recording: false, starting: false, seconds: 0, voiceId: null, progress: 0 });
    if (id !== null) {
      try {
        await attachments.remove({ chatId, id });
      } catch (error) {
        report(error, 'attachments.remove');
      }
    }
  }

  /** The voice file's id once every slice is with the core. */
  const readyVoiceId = (): string | null => (state.voiceId !== null && state.progress >= 1 ? state.voiceId : null);

  /** After a send took the voice file: back to text mode (the core has dropped it). */
  function sent(): void {
    attempt += 1;
    Object.assign(state, { mode: 'text', recording: false, starting: false, seconds: 0, voiceId: null, progress: 0 });
  }

  return { state, start, stop, discard, readyVoiceId, sent };
}

export type VoiceRecorderModel = ReturnType<typeof createVoiceRecorder>;
