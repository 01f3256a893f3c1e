// Runs in the benchmark's page: the UI's own channel helper (and with it the UI's bridge client)
// opens a channel for a screen and notes when each frame reaches the handler.
import { openChannel } from '../../../ui/src/core/channels';

interface StampedFrame {
  seq?: unknown;
  devserver_sent_ms?: unknown;
}

// seq -> milliseconds from the devserver's send to the handler.
const latencies = new Map<number, number>();
const waiting = new Map<number, (latency: number) => void>();

function arrived(data: StampedFrame): void {
  const now = performance.timeOrigin + performance.now();
  if (typeof data?.seq !== 'number' || typeof data.devserver_sent_ms !== 'number') {
    return;
  }
  const latency = now - data.devserver_sent_ms;
  latencies.set(data.seq, latency);
  waiting.get(data.seq)?.(latency);
  waiting.delete(data.seq);
}

(window as unknown as { channelBench: unknown }).channelBench = {
  open(): void {
    openChannel<StampedFrame>('counters', 'ChannelBenchmark', arrived);
  },
  /** The frame's latency once it has arrived; null after `timeoutMs`. */
  waitFor(seq: number, timeoutMs: number): Promise<number | null> {
    const known = latencies.get(seq);
    if (known !== undefined) {
      return Promise.resolve(known);
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        waiting.delete(seq);
        resolve(null);
      }, timeoutMs);
      waiting.set(seq, (latency) => {
        clearTimeout(timer);
        resolve(latency);
      });
    });
  },
};
