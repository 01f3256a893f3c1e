// The desktop host itself (offscreen), driven through its web view's remote debugging port: each
// page load is a bridge session of its own, so what a page opened in the core ends with it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// Playwright cannot attach to the host's engine (Chromium 102 inside Qt); its bundled WebSocket
// client speaks the DevTools protocol to it directly.
import { ws as WebSocketClient } from 'playwright-core/lib/utilsBundle';

import { startDevserver, type RunningDevserver } from './support';

const buildDir = process.env.CORVEXA_BUILD_DIR ?? resolve(import.meta.dirname, '../../build');
const testId = (id: string) => `[data-testid="${id}"]`;

interface OpenSession {
  username: string | null;
}

/** The host's page, through the DevTools protocol: evaluates expressions in it. */
class HostPage {
  private nextId = 1;
  private readonly waiting = new Map<number, (message: { result?: { result?: { value?: unknown }; exceptionDetails?: unknown } }) => void>();

  private constructor(private readonly socket: InstanceType<typeof WebSocketClient>) {
    socket.on('message', (data: Buffer) => {
      const message = JSON.parse(data.toString());
      this.waiting.get(message.id)?.(message);
      this.waiting.delete(message.id);
    });
  }

  static async attach(debugPort: number): Promise<HostPage> {
    const targets = (await (await fetch(`http://127.0.0.1:${debugPort}/json/list`)).json()) as { type: string; webSocketDebuggerUrl: string }[];
    const target = targets.find((candidate) => candidate.type === 'page');
    if (!target) {
      throw new Error('the host shows no page');
    }
    const socket = new WebSocketClient(target.webSocketDebuggerUrl);
    await new Promise((opened, failed) => {
      socket.once('open', opened);
      socket.once('error', failed);
    });
    return new HostPage(socket);
  }

  /** The value of `expression` (awaited when it is a promise); undefined when it threw. */
  evaluate<T = unknown>(expression: string): Promise<T> {
    const id = this.nextId++;
    return new Promise<T>((answered) => {
      this.waiting.set(id, (message) => answered(message.result?.exceptionDetails ? (undefined as T) : (message.result?.result?.value as T)));
      this.socket.send(JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, awaitPromise: true, returnByValue: true } }));
    });
  }

  close(): void {
    this.socket.close();
  }
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
}

describe('desktop host: one bridge session per page load', () => {
  let devserver: RunningDevserver;
  let host: ChildProcess;
  let hostOutput = '';
  let page: HostPage;
  const home = mkdtempSync(join(tmpdir(), 'corvexa-host-'));

  beforeAll(async () => {
    devserver = await startDevserver();
    const debugPort = await freePort();
    host = spawn(join(buildDir, 'bin/corvexa'), ['--api-port', String(devserver.port)], {
      env: {
        ...process.env,
        QT_QPA_PLATFORM: 'offscreen',
        QTWEBENGINE_DISABLE_SANDBOX: '1',
        QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_CACHE_HOME: join(home, 'cache'),
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    host.stdout!.on('data', (chunk: Buffer) => (hostOutput += chunk.toString()));
    host.stderr!.on('data', (chunk: Buffer) => (hostOutput += chunk.toString()));
    // The web view's debugging port opens once the host has started its engine.
    const deadline = Date.now() + 30_000;
    for (;;) {
      try {
        page = await HostPage.attach(debugPort);
        break;
      } catch (error) {
        if (Date.now() > deadline) {
          throw new Error(`the host's web view never answered: ${String(error)}\n${hostOutput}`);
        }
        await new Promise((done) => setTimeout(done, 500));
      }
    }
  }, 60_000);

  afterAll(async () => {
    page?.close();
    if (host && host.exitCode === null) {
      const exited = new Promise((done) => host.once('exit', done));
      host.kill('SIGTERM');
      await exited;
    }
    await devserver?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const path = () => page.evaluate<string>('location.pathname');
  const waitForPath = (expected: string, timeout = 30_000) => expect.poll(path, { timeout }).toBe(expected);
  /** The sessions of the counters channel open on the devserver. */
  const countersSessions = async () => (await devserver.request('GET', '/dev/channels/counters')) as OpenSession[];
  const selector = (id: string) => JSON.stringify(testId(id));
  const click = (id: string) => page.evaluate(`document.querySelector(${selector(id)}).click()`);
  const shown = (id: string) => page.evaluate<boolean>(`document.querySelector(${selector(id)}) !== null`);
  /** Types into an Ionic input as a person would: the inner field's value, then its input event. */
  const fill = (id: string, text: string) =>
    page.evaluate(
      `(() => { const input = document.querySelector(${JSON.stringify(`${testId(id)} input`)}); input.value = ${JSON.stringify(text)}; input.dispatchEvent(new Event('input', { bubbles: true })); })()`,
    );

  async function signIn(email: string): Promise<void> {
    await expect.poll(() => page.evaluate('document.documentElement.dataset.pageReady'), { timeout: 30_000 }).toBe('Login');
    await fill('login-contact', email);
    await click('login-send-code');
    await expect.poll(() => shown('code-input'), { timeout: 15_000 }).toBe(true);
    const codes = (await devserver.request('GET', '/dev/codes')) as { destination: string; code: string }[];
    await fill('code-input', codes.filter((sent) => sent.destination === email).at(-1)!.code);
    await click('code-confirm');
  }

  async function createAccount(username: string): Promise<string> {
    const email = `${username}@example.com`;
    const { access } = (await devserver.request('POST', '/dev/accounts', { username, email })) as { access: string };
    await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, access);
    return email;
  }

  it('after signing out and in as another user the core holds one counters channel, for the new user', async () => {
    const first = await createAccount('host_first');
    const second = await createAccount('host_second');

    await waitForPath('/login');
    await signIn(first);
    await waitForPath('/timeline');
    await expect
      .poll(async () => await countersSessions(), { timeout: 20_000 })
      .toEqual([{ username: 'host_first' }]);

    // A reload is a new page: the old page's channel goes, the new page opens its own.
    await page.evaluate('location.reload()');
    await waitForPath('/timeline');
    await expect
      .poll(async () => await countersSessions(), { timeout: 20_000 })
      .toEqual([{ username: 'host_first' }]);

    await page.evaluate("location.assign('/logout')");
    await waitForPath('/logout');
    await expect.poll(() => shown('logout-confirm'), { timeout: 15_000 }).toBe(true);
    await click('logout-confirm');
    await waitForPath('/out');
    await expect.poll(async () => await countersSessions(), { timeout: 20_000 }).toEqual([]);
    await expect.poll(() => shown('out-login'), { timeout: 15_000 }).toBe(true);
    await click('out-login');
    await waitForPath('/login');

    await signIn(second);
    await waitForPath('/timeline');
    await expect
      .poll(async () => await countersSessions(), { timeout: 20_000 })
      .toEqual([{ username: 'host_second' }]);
    // And it stays one: nothing of the first user's pages comes back.
    await new Promise((done) => setTimeout(done, 3_000));
    expect(await countersSessions()).toEqual([{ username: 'host_second' }]);
    expect(hostOutput).not.toMatch(/fatal/i);
  }, 180_000);
});
