import { describe, expect, it } from 'vitest';

import { CoreError, NoResult, RpcClient, type Transport } from './rpc';
import { bridgeSocketUrl } from './transports';

class FakeTransport implements Transport {
  sent: Record<string, unknown>[] = [];
  private receiver: (text: string) => void = () => {};
  send(text: string): void {
    this.sent.push(JSON.parse(text));
  }
  onMessage(receiver: (text: string) => void): void {
    this.receiver = receiver;
  }
  reply(message: object | string): void {
    this.receiver(typeof message === 'string' ? message : JSON.stringify({ jsonrpc: '2.0', ...message }));
  }
}

function setup() {
  const transport = new FakeTransport();
  return { transport, client: new RpcClient(transport) };
}

describe('RpcClient', () => {
  it('sends numbered requests and matches answers by id, in any order', async () => {
    const { transport, client } = setup();
    const first = client.call('store.get', { key: 'a' });
    const second = client.call('bridge.ping', { n: 2 });
    expect(transport.sent).toEqual([
      { jsonrpc: '2.0', id: 1, method: 'store.get', params: { key: 'a' } },
      { jsonrpc: '2.0', id: 2, method: 'bridge.ping', params: { n: 2 } },
    ]);
    transport.reply({ id: 2, result: { n: 2 } });
    transport.reply({ id: 1, result: null });
    await expect(second).resolves.toEqual({ n: 2 });
    await expect(first).resolves.toBeNull();
  });

  interface WireError {
    code: number;
    message: string;
    data?: { status?: number; body?: unknown; noResult?: boolean };
  }
  it.each<[string, WireError, typeof CoreError | typeof NoResult]>([
    ['a service error keeps status and body', { code: -32000, message: 'Bad Request', data: { status: 400, body: { x: ['bad'] } } }, CoreError],
    ['a protocol error', { code: -32601, message: 'Method not found' }, CoreError],
    ['the no-result code', { code: -32800, message: 'no result', data: { noResult: true } }, NoResult],
  ])('rejects on %s', async (_name, error, kind) => {
    const { transport, client } = setup();
    const call = client.call('x.y');
    transport.reply({ id: 1, error });
    const reason = await call.catch((e: unknown) => e);
    expect(reason).toBeInstanceOf(kind);
    if (reason instanceof CoreError) {
      expect(reason.code).toBe(error.code);
      expect(reason.status).toBe(error.data?.status ?? 0);
      expect(reason.body).toEqual(error.data?.body ?? null);
    }
  });

  it('an abort ends the call with no result, tells the core, and ignores the late answer', async () => {
    const { transport, client } = setup();
    const controller = new AbortController();
    const call = client.call('slow.call', {}, { signal: controller.signal });
    controller.abort();
    await expect(call).rejects.toBeInstanceOf(NoResult);
    expect(transport.sent[1]).toEqual({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id: 1 } });
    transport.reply({ id: 1, result: 'late' });
    await expect(client.call('already.aborted', {}, { signal: controller.signal })).rejects.toBeInstanceOf(NoResult);
    expect(transport.sent).toHaveLength(2);
  });

  it('delivers updates to the handlers of their type until they stop listening', () => {
    const { transport, client } = setup();
    const seen: unknown[] = [];
    const stop = client.on('counters', (u) => seen.push(u.value));
    client.on('other', () => seen.push('wrong'));
    transport.reply({ method: 'update', params: { type: 'counters', value: 1 } });
    stop();
    transport.reply({ method: 'update', params: { type: 'counters', value: 2 } });
    expect(seen).toEqual([1]);
  });

  it('survives garbage from the transport', async () => {
    const { transport, client } = setup();
    const call = client.call('a.b');
    transport.reply('not json');
    transport.reply({ method: 'update', params: null });
    transport.reply({ id: 99, result: 1 });
    transport.reply({ id: 1, result: 'ok' });
    await expect(call).resolves.toBe('ok');
  });

  it('after the connection closes every waiting and later call ends quietly', async () => {
    const { client } = setup();
    const waiting = client.call('a.b');
    client.close();
    await expect(waiting).rejects.toBeInstanceOf(NoResult);
    await expect(client.call('a.b')).rejects.toBeInstanceOf(NoResult);
  });
});

describe('bridgeSocketUrl', () => {
  it.each([
    ['http://127.0.0.1:4000/chats', undefined, 'ws://127.0.0.1:4000/bridge'],
    ['https://example.test/', undefined, 'wss://example.test/bridge'],
    ['http://localhost:8100/', 'ws://127.0.0.1:4000/bridge', 'ws://127.0.0.1:4000/bridge'],
  ])('%s with %s', (href, configured, expected) => {
    expect(bridgeSocketUrl(new URL(href) as unknown as Location, configured)).toBe(expected);
  });
});
