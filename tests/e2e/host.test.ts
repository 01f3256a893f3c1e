// The desktop host itself (offscreen), driven through its web view's remote debugging port: each
// page load is a bridge session of its own, so what a page opened in the core ends with it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { chromium, type Browser, type Page } from 'playwright-core';

import { startDevserver, type RunningDevserver } from './support';

const buildDir = process.env.CORVEXA_BUILD_DIR ?? resolve(import.meta.dirname, '../../build');
const testId = (id: string) => `[data-testid="${id}"]`;

interface OpenSession {
  username: string | null;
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
  let browser: Browser;
  let page: Page;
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
    await expect
      .poll(
        async () => {
          try {
            browser = await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`);
            return true;
          } catch {
            return false;
          }
        },
        { timeout: 30_000, interval: 500 },
      )
      .toBe(true);
    await expect.poll(() => browser.contexts().flatMap((context) => context.pages()).length, { timeout: 15_000 }).toBeGreaterThan(0);
    page = browser.contexts().flatMap((context) => context.pages())[0]!;
  }, 60_000);

  afterAll(async () => {
    await browser?.close().catch(() => {});
    if (host && host.exitCode === null) {
      const exited = new Promise((done) => host.once('exit', done));
      host.kill('SIGTERM');
      await exited;
    }
    await devserver?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  const path = () => new URL(page.url()).pathname;
  const waitForPath = (expected: string, timeout = 30_000) => expect.poll(path, { timeout }).toBe(expected);
  /** The sessions of the counters channel open on the devserver. */
  const countersSessions = async () => (await devserver.request('GET', '/dev/channels/counters')) as OpenSession[];

  async function signIn(email: string): Promise<void> {
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 30_000 }).toBe('Login');
    await page.locator(`${testId('login-contact')} input`).fill(email);
    await page.locator(testId('login-send-code')).click();
    await page.locator(testId('code-input')).waitFor();
    const codes = (await devserver.request('GET', '/dev/codes')) as { destination: string; code: string }[];
    await page.locator(`${testId('code-input')} input`).fill(codes.filter((sent) => sent.destination === email).at(-1)!.code);
    await page.locator(testId('code-confirm')).click();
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
    await page.reload();
    await waitForPath('/timeline');
    await expect
      .poll(async () => await countersSessions(), { timeout: 20_000 })
      .toEqual([{ username: 'host_first' }]);

    await page.evaluate(() => (document.querySelector('ion-menu') as unknown as { open(): Promise<boolean> }).open());
    await page.locator(testId('side-logout')).click();
    await page.locator(testId('logout-confirm')).click();
    await waitForPath('/out');
    await expect.poll(async () => await countersSessions(), { timeout: 20_000 }).toEqual([]);
    await page.locator(testId('out-login')).click();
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
