import { describe, expect, it, vi } from 'vitest';

import { pageReadyEvent } from '@/app/pageReady';
import { QtChannelTransport, bridgeSocketUrl, hasQtChannel, takeBridgeSecret } from './transports';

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

  it("tells the host's page object each screen that became ready", () => {
    const ready: string[] = [];
    const win = Object.assign(new EventTarget(), {
      setTimeout,
      qt: { webChannelTransport: {} },
      QWebChannel: function (_transport: unknown, open: (channel: unknown) => void) {
        open({
          objects: {
            core: { send: () => {}, message: { connect: () => {} } },
            page: { ready: (route: string) => ready.push(route) },
          },
        });
      },
    }) as unknown as Window;
    new QtChannelTransport(win);
    win.dispatchEvent(new CustomEvent(pageReadyEvent, { detail: 'Login' }));
    win.dispatchEvent(new CustomEvent(pageReadyEvent, { detail: 'Register' }));
    expect(ready).toEqual(['Login', 'Register']);
  });

  it('is not chosen in a plain browser page', () => {
    expect(hasQtChannel({} as Window)).toBe(false);
  });
});

describe('the launch secret of the development server', () => {
  function fakeWindow(href: string) {
    const stored = new Map<string, string>();
    const win = {
      location: new URL(href),
      history: {
        state: { page: 1 },
        replaceState: vi.fn((_state: unknown, _title: string, address: string) => {
          win.location = new URL(address, win.location.href);
        }),
      },
      sessionStorage: {
        getItem: (key: string) => stored.get(key) ?? null,
        setItem: (key: string, value: string) => stored.set(key, value),
      },
    };
    return win;
  }

  it('is taken from the page address, kept for the tab and removed from the address', () => {
    const win = fakeWindow('http://127.0.0.1:4000/login?next=%2Fchats&bridge=abc123#top');
    expect(takeBridgeSecret(win as unknown as Window)).toBe('abc123');
    expect(win.location.href).toBe('http://127.0.0.1:4000/login?next=%2Fchats#top');
    // A reload, or another address of the page, has it no longer in the address.
    win.location = new URL('http://127.0.0.1:4000/splash');
    expect(takeBridgeSecret(win as unknown as Window)).toBe('abc123');
  });

  it('goes into the bridge address; a configured address is used as it is', () => {
    const location = new URL('http://127.0.0.1:4000/login') as unknown as Location;
    expect(bridgeSocketUrl(location, undefined, 'a b')).toBe('ws://127.0.0.1:4000/bridge?secret=a%20b');
    expect(bridgeSocketUrl(location, undefined, null)).toBe('ws://127.0.0.1:4000/bridge');
    expect(bridgeSocketUrl(location, 'ws://elsewhere/bridge?secret=x', 'abc')).toBe('ws://elsewhere/bridge?secret=x');
  });

  it('is none without one in the address or the tab', () => {
    expect(takeBridgeSecret(fakeWindow('app://corvexa/chats') as unknown as Window)).toBeNull();
  });
});
