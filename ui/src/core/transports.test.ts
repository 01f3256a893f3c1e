import { describe, expect, it, vi } from 'vitest';

import { QtChannelTransport, hasQtChannel } from './transports';

describe('QtChannelTransport', () => {
  it('waits for the host channel to appear, begins the page, then sends what was queued, in order', () => {
    vi.useFakeTimers();
    const sent: string[] = [];
    let signal: (text: string) => void = () => {};
    const win = { corvexaDesktopHost: { bridge: 'qwebchannel' }, setTimeout } as unknown as Window & Record<string, unknown>;
    expect(hasQtChannel(win)).toBe(true);

    const transport = new QtChannelTransport(win);
    const received: string[] = [];
    transport.onMessage((text) => received.push(text));
    transport.send('first');
    transport.send('second');
    vi.advanceTimersByTime(50);
    expect(sent).toEqual([]);

    win.qt = { webChannelTransport: {} };
    win.QWebChannel = function (_transport: unknown, ready: (channel: unknown) => void) {
      ready({
        objects: {
          core: {
            beginPage: () => sent.push('<begin page>'),
            send: (text: string) => sent.push(text),
            message: { connect: (h: (t: string) => void) => (signal = h) },
          },
        },
      });
    };
    vi.advanceTimersByTime(20);
    transport.send('third');
    signal('answer');

    expect(sent).toEqual(['<begin page>', 'first', 'second', 'third']);
    expect(received).toEqual(['answer']);
    vi.useRealTimers();
  });

  it('is not chosen in a plain browser page', () => {
    expect(hasQtChannel({} as Window)).toBe(false);
  });
});
