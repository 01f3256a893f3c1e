// The microphone as raw samples: Web Audio hands the recorded blocks (mono, the device's rate)
// to the page, which encodes them itself. No MediaRecorder: its containers are not WAV.
export interface PcmRecording {
  samples: Float32Array[];
  sampleRate: number;
}

export interface PcmCapture {
  /** Stops the microphone and answers what was recorded. */
  stop(): PcmRecording;
  /** Stops the microphone and drops what was recorded. */
  cancel(): void;
}

const blockSize = 4096;

/** Asks for the microphone (the permission prompt) and starts recording. */
export async function startPcmCapture(): Promise<PcmCapture> {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true } });
  const context = new AudioContext();
  const source = context.createMediaStreamSource(stream);
  // The script processor is the one Web Audio node that hands samples to the page without a
  // separate worklet module; one block of 4096 samples is under a tenth of a second.
  const processor = context.createScriptProcessor(blockSize, 1, 1);
  const blocks: Float32Array[] = [];
  processor.onaudioprocess = (event) => {
    blocks.push(new Float32Array(event.inputBuffer.getChannelData(0)));
  };
  source.connect(processor);
  // The processor runs only while connected to the output; it writes silence there.
  processor.connect(context.destination);
  const sampleRate = context.sampleRate;

  function release(): void {
    processor.onaudioprocess = null;
    source.disconnect();
    processor.disconnect();
    for (const track of stream.getTracks()) {
      track.stop();
    }
    void context.close();
  }

  return {
    stop() {
      release();
      return { samples: blocks.splice(0), sampleRate };
    },
    cancel() {
      release();
      blocks.length = 0;
    },
  };
}
