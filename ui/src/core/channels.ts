// Raw realtime channels, for development tools only (the benchmark, the debug tools): corvexa-web
// registers channels.*, the desktop host does not. Screens never see raw frames: an area opens its
// channel in the core, consumes the frames there and publishes its own typed updates (the counters
// area does so for the root screen's `counters` channel).
import { debugLog } from '@/app/debugLog';
import { channels, onChannel, type ChannelUpdate } from './generated/channels';
import { isNoResult } from './index';

/** The channels screens open (`counters` belongs to the root screen; `qr-login` stays in the core). */
export type ChannelName =
  | 'messages'
  | 'comments'
  | 'counters'
  | 'call'
  | 'new-feed-posts'
  | 'new-moments'
  | 'new-blog-posts'
  | 'new-timeline-items';

/** The update that carries one frame: `data` is the frame's JSON, or its text when it is not JSON. */
export type ChannelFrameUpdate = ChannelUpdate;

export interface ChannelOptions {
  /** The blog of `new-blog-posts`. */
  blogId?: number | string;
  /** The tag names of `new-timeline-items`. */
  tagsList?: string[];
}

/** Closes the channel (once; later calls do nothing); `send` sends a frame on it (queued by the core while disconnected). */
export type OpenedChannel = (() => void) & { send(data: unknown): void };

/**
 * Opens `name` for `screen`; `onFrame` gets each frame's data. Without a stored token the core opens
 * nothing: no frame ever arrives and closing does nothing.
 */
export function openChannel<T = unknown>(
  name: ChannelName,
  screen: string,
  onFrame: (data: T) => void,
  options: ChannelOptions = {},
): OpenedChannel {
  let handle: number | null = null;
  let closed = false;
  // Frames that arrive before the core's answer with the handle.
  const early: ChannelFrameUpdate[] = [];
  const pendingSends: unknown[] = [];

  const stopListening = onChannel((update) => {
    if (closed) {
      return;
    }
    if (handle === null) {
      if (update.screen === screen && update.channel === name) {
        early.push(update);
      }
      return;
    }
    if (update.handle === handle) {
      onFrame(update.data as T);
    }
  });

  const sendNow = (given: number, data: unknown) => {
    channels.send({ handle: given, data }).catch((error: unknown) => {
      if (!isNoResult(error)) {
        debugLog(error, `Sending on the ${name} channel failed`);
      }
    });
  };

  channels
    .open({ name, screen, ...options })
    .then(({ handle: given }) => {
      if (closed) {
        void channels.close({ handle: given }).catch(() => {});
        return;
      }
      handle = given;
      for (const update of early.splice(0)) {
        if (update.handle === given) {
          onFrame(update.data as T);
        }
      }
      pendingSends.splice(0).forEach((data) => sendNow(given, data));
    })
    .catch((error: unknown) => {
      stopListening();
      if (!isNoResult(error)) {
        debugLog(error, `Opening the ${name} channel failed`);
      }
    });

  const close = () => {
    if (closed) {
      return;
    }
    closed = true;
    stopListening();
    early.length = 0;
    pendingSends.length = 0;
    if (handle !== null) {
      void channels.close({ handle }).catch(() => {});
    }
  };
  return Object.assign(close, {
    send(data: unknown) {
      if (closed) {
        return;
      }
      if (handle === null) {
        pendingSends.push(data);
      } else {
        sendNow(handle, data);
      }
    },
  });
}
