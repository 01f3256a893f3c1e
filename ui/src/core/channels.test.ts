import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NoResult } from './rpc';

type Listener = (update: Record<string, unknown>) => void;
const listeners = new Set<Listener>();
const calls: { method: string; params: Record<string, unknown> }[] = [];
let answerOpen: (value: unknown) => void = () => {};
let refuseOpen: (reason: unknown) => void = () => {};

vi.mock('./index', async () => ({
  isNoResult: (await import('./rpc')).isNoResult,
  core: {
    call: vi.fn((method: string, params: Record<string, unknown>) => {
      calls.push({ method, params });
      if (method === 'channels.open') {
        return new Promise((resolve, reject) => {
          answerOpen = resolve;
          refuseOpen = reject;
        });
      }
      return Promise.resolve({});
    }),
    on: vi.fn((type: string, listener: Listener) => {
      expect(type).toBe('channel');
      listeners.add(listener);
      return () => listeners.delete(listener);
    }),
  },
}));
const logged: string[] = [];
vi.mock('@/app/debugLog', () => ({ debugLog: vi.fn((_value: unknown, label = '') => logged.push(label)) }));

const { openChannel } = await import('./channels');

function frame(handle: number, data: unknown, screen = 'ChatDetails', channel = 'messages') {
  for (const listener of [...listeners]) {
    listener({ type: 'channel', screen, channel, handle, data });
  }
}

async function settle() {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('openChannel', () => {
  beforeEach(() => {
    listeners.clear();
    calls.length = 0;
    logged.length = 0;
  });

  it('hands the screen its own frames, also those that came before the handle', async () => {
    const seen: unknown[] = [];
    openChannel('messages', 'ChatDetails', (data) => seen.push(data));
    expect(calls[0]).toEqual({ method: 'channels.open', params: { name: 'messages', screen: 'ChatDetails' } });
    frame(3, { early: true });
    frame(9, { other: 'screen' }, 'Chats');
    answerOpen({ handle: 3 });
    await settle();
    frame(3, 'Token is invalid or expired.');
    frame(4, { another: 'channel' });
    expect(seen).toEqual([{ early: true }, 'Token is invalid or expired.']);
  });

  it('passes the blog and the tags, and sends frames once the channel is known', async () => {
    const opened = openChannel('new-timeline-items', 'Timeline', () => {}, { tagsList: ['cats'] });
    opened.send({ hello: 1 });
    answerOpen({ handle: 5 });
    await settle();
    opened.send('again');
    expect(calls).toEqual([
      { method: 'channels.open', params: { name: 'new-timeline-items', screen: 'Timeline', tagsList: ['cats'] } },
      { method: 'channels.send', params: { handle: 5, data: { hello: 1 } } },
      { method: 'channels.send', params: { handle: 5, data: 'again' } },
    ]);
  });

  it('closing stops the frames and closes the channel once', async () => {
    const seen: unknown[] = [];
    const close = openChannel('comments', 'BlogPost', (data) => seen.push(data));
    answerOpen({ handle: 7 });
    await settle();
    close();
    close();
    frame(7, { late: true }, 'BlogPost', 'comments');
    expect(seen).toEqual([]);
    expect(calls.filter((call) => call.method === 'channels.close')).toEqual([{ method: 'channels.close', params: { handle: 7 } }]);
    expect(listeners.size).toBe(0);
  });

  it('a screen left before the core answered closes the channel when it does', async () => {
    const close = openChannel('call', 'Call', () => {});
    close();
    answerOpen({ handle: 8 });
    await settle();
    expect(calls.at(-1)).toEqual({ method: 'channels.close', params: { handle: 8 } });
  });

  it('without a token nothing opens and nothing is logged; other failures are logged', async () => {
    const close = openChannel('messages', 'ChatDetails', () => {});
    refuseOpen(new NoResult());
    await settle();
    close();
    expect(calls.map((call) => call.method)).toEqual(['channels.open']);
    expect(listeners.size).toBe(0);
    expect(logged).toEqual([]);

    openChannel('messages', 'ChatDetails', () => {});
    refuseOpen(new Error('invalid params: name'));
    await settle();
    expect(logged).toEqual(['Opening the messages channel failed']);
  });
});
