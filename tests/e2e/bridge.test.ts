// The real UI in a real browser, talking to the real core over the development WebSocket.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { request as httpRequest } from 'node:http';

import { expectAccessible, launchBrowser, openAppPage, startCore, type RunningCore } from './support';

describe('UI and core over the WebSocket bridge', () => {
  let core: RunningCore;
  let browser: Browser;

  beforeAll(async () => {
    core = await startCore();
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await core?.stop();
  });

  it('a history-style address loads the UI, which reaches the core and starts at sign-in', async () => {
    const page = await openAppPage(browser);
    await page.goto(core.appUrl('/login'));
    await expect
      .poll(() => page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 20_000 })
      .toBe('Login');
    await expect.poll(() => page.title()).toBe('Login – Corvexa');
    await expectAccessible(page);
    await page.close();
  });

  it('a malformed message from a page gets an error and the next call still works', async () => {
    const page = await browser.newPage();
    await page.goto(core.appUrl('/'));
    const answers = await page.evaluate(async (secret) => {
      const socket = new WebSocket(`ws://${location.host}/bridge?secret=${secret}`);
      const received: unknown[] = [];
      await new Promise((opened) => socket.addEventListener('open', opened));
      // The next answer; updates (the sign-in screen's countdown ticks reach every connection) are skipped.
      const next = () =>
        new Promise((got) => {
          const listener = (e: MessageEvent) => {
            const message = JSON.parse(String(e.data));
            if (message.method !== 'update') {
              socket.removeEventListener('message', listener);
              got(message);
            }
          };
          socket.addEventListener('message', listener);
        });
      let answer = next();
      socket.send('{not json');
      received.push(await answer);
      answer = next();
      socket.send(JSON.stringify({ jsonrpc: '2.0', id: 5, method: 'bridge.ping', params: { hello: 'core' } }));
      received.push(await answer);
      socket.close();
      return received;
    }, core.secret);
    expect(answers).toEqual([
      expect.objectContaining({ error: expect.objectContaining({ code: -32700 }) }),
      { jsonrpc: '2.0', id: 5, result: { hello: 'core' } },
    ]);
    await page.close();
  });

  it('a WebSocket without the launch secret, even from the page itself, is refused', async () => {
    const page = await browser.newPage();
    await page.goto(`${core.url}/v.txt`);
    const outcomes = await page.evaluate(async (secret) => {
      const attempt = (address: string) =>
        new Promise<string>((done) => {
          const socket = new WebSocket(address);
          socket.addEventListener('open', () => {
            socket.close();
            done('open');
          });
          socket.addEventListener('error', () => done('refused'));
        });
      return [
        await attempt(`ws://${location.host}/bridge`),
        await attempt(`ws://${location.host}/bridge?secret=${secret.slice(1)}`),
        await attempt(`ws://${location.host}/bridge?secret=${secret}`),
      ];
    }, core.secret);
    expect(outcomes).toEqual(['refused', 'refused', 'open']);
    await page.close();
  });

  it('a program that is not a browser (no Origin) is refused even with the secret', async () => {
    const { port } = new URL(core.url);
    const status = await new Promise<number>((done, fail) => {
      const request = httpRequest({
        host: '127.0.0.1',
        port: Number(port),
        path: `/bridge?secret=${core.secret}`,
        headers: {
          Connection: 'Upgrade',
          Upgrade: 'websocket',
          'Sec-WebSocket-Version': '13',
          'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
        },
      });
      request.on('response', (response) => done(response.statusCode ?? 0));
      request.on('upgrade', (response, socket) => {
        socket.destroy();
        done(response.statusCode ?? 101);
      });
      request.on('error', fail);
      request.end();
    });
    expect(status).toBe(403);
  });
});
