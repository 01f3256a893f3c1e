// The two ways the UI reaches the core: the desktop host's QWebChannel, or a WebSocket to the
// development server of the core (browser tests and UI development).
import type { Transport } from './rpc';

interface QtChannelObject {
  /** A new page begins: what an earlier page opened in the core ends. */
  beginPage?(): void;
  send(text: string): void;
  message: { connect(handler: (text: string) => void): void };
}

/** The host's own object: told when a screen of the page has mounted. */
interface QtPageObject {
  ready(routeName: string): void;
}

/** The event usePageReady fires (app/pageReady.ts); repeated here so the transport stays UI-free. */
const PAGE_READY_EVENT = 'corvexa-page-ready';

interface QtWindow {
  corvexaDesktopHost?: { bridge?: string };
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: new (
    transport: unknown,
    ready: (channel: { objects: { core: QtChannelObject; page?: QtPageObject } }) => void,
  ) => unknown;
}

/** Buffers outgoing texts until the connection is open, then sends them in order. */
class QueueingTransport implements Transport {
  private queue: string[] | null = [];
  private receiver: (text: string) => void = () => {};
  private sender: ((text: string) => void) | null = null;

  send(text: string): void {
    if (this.sender) {
      this.sender(text);
    } else {
      this.queue?.push(text);
    }
  }

  onMessage(receiver: (text: string) => void): void {
    this.receiver = receiver;
  }

  protected open(sender: (text: string) => void): void {
    this.sender = sender;
    const queued = this.queue ?? [];
    this.queue = null;
    queued.forEach(sender);
  }

  protected deliver(text: string): void {
    this.receiver(text);
  }
}

/** The desktop host marks its pages; its channel's transport may appear a moment later. */
export function hasQtChannel(win: Window = window): boolean {
  const qtWindow = win as unknown as QtWindow;
  return qtWindow.corvexaDesktopHost?.bridge === 'qwebchannel' || Boolean(qtWindow.qt?.webChannelTransport);
}

const CHANNEL_POLL_MS = 10;

/**
 * The host registers one object, `core`, with `beginPage` and `send` slots and a `message` signal.
 * Every page load is a bridge session of its own: the page begins it before its first message. A
 * second object, `page`, hears when a screen has mounted.
 */
export class QtChannelTransport extends QueueingTransport {
  constructor(win: Window = window) {
    super();
    const qtWindow = win as unknown as QtWindow;
    const connect = () => {
      const transport = qtWindow.qt?.webChannelTransport;
      if (!transport || !qtWindow.QWebChannel) {
        win.setTimeout(connect, CHANNEL_POLL_MS);
        return;
      }
      new qtWindow.QWebChannel(transport, (channel) => {
        const core = channel.objects.core;
        core.beginPage?.();
        core.message.connect((text) => this.deliver(text));
        this.open((text) => core.send(text));
        const page = channel.objects.page;
        if (page) {
          win.addEventListener(PAGE_READY_EVENT, (event) => page.ready(String((event as CustomEvent<unknown>).detail)));
        }
      });
    };
    connect();
  }
}

export class WebSocketTransport extends QueueingTransport {
  constructor(url: string, onClose: () => void) {
    super();
    const socket = new WebSocket(url);
    socket.addEventListener('open', () => this.open((text) => socket.send(text)));
    socket.addEventListener('message', (event) => this.deliver(String(event.data)));
    socket.addEventListener('close', onClose);
  }
}

const PAGE_SECRET_PARAMETER = 'bridge';
const SECRET_STORAGE_KEY = 'corvexa.bridgeSecret';

/**
 * The development server's launch secret. The address the server prints for its page carries it
 * ("?bridge=..."); it is kept for the tab (reloads and later addresses of the page go without it)
 * and taken out of the address bar. None in the desktop host, which has no WebSocket.
 */
export function takeBridgeSecret(win: Window = window): string | null {
  const url = new URL(win.location.href);
  const fromAddress = url.searchParams.get(PAGE_SECRET_PARAMETER);
  if (fromAddress) {
    try {
      win.sessionStorage.setItem(SECRET_STORAGE_KEY, fromAddress);
    } catch {
      // Storage refused (a private mode): the secret still serves this page.
    }
    url.searchParams.delete(PAGE_SECRET_PARAMETER);
    win.history.replaceState(win.history.state, '', `${url.pathname}${url.search}${url.hash}`);
    return fromAddress;
  }
  try {
    return win.sessionStorage.getItem(SECRET_STORAGE_KEY);
  } catch {
    return null;
  }
}

/**
 * The core's WebSocket address: a build setting in UI development, else the page's own server,
 * with the launch secret.
 */
export function bridgeSocketUrl(location: Location, configured?: string, secret?: string | null): string {
  if (configured) {
    return configured;
  }
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const query = secret ? `?secret=${encodeURIComponent(secret)}` : '';
  return `${scheme}//${location.host}/bridge${query}`;
}
