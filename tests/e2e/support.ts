// Starts the real core with its development server, and a headless Chromium to drive the real UI.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';

import { expectAccessible, watchAccessibility } from './accessibility';

export { checkAccessibility, checkedScreens, expectAccessible } from './accessibility';

const buildDir = process.env.CORVEXA_BUILD_DIR ?? resolve(import.meta.dirname, '../../build');

export interface RunningCore {
  /** The core's origin: "http://127.0.0.1:<port>". */
  url: string;
  /** The launch secret a bridge connection must carry (printed by corvexa-web). */
  secret: string;
  /** The address of one of the UI's pages, handing it the launch secret. */
  appUrl(path?: string): string;
  stop(): Promise<void>;
  /** Ends the core at once (SIGKILL), as a crash or a closed laptop would; its data folder stays. */
  kill(): Promise<void>;
}

/** Resolves with the first match of `pattern` in the program's standard output. */
function waitForOutput(child: ChildProcess, program: string, pattern: RegExp): Promise<RegExpExecArray> {
  return new Promise<RegExpExecArray>((resolveMatch, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`${program} did not start: ${seen}`)), 20_000);
    const onData = (chunk: Buffer) => {
      seen += chunk.toString();
      const match = pattern.exec(seen);
      if (match) {
        clearTimeout(timer);
        child.stdout!.off('data', onData);
        resolveMatch(match);
      }
    };
    child.stdout!.on('data', onData);
    child.on('exit', (code) => reject(new Error(`${program} exited with ${code}: ${seen}`)));
  });
}

async function waitForListening(child: ChildProcess, program: string): Promise<string> {
  const match = await waitForOutput(child, program, /listening on (http:\/\/\S+?)\/?\s/);
  return match[1]!;
}

async function stopChild(child: ChildProcess): Promise<void> {
  // A program that ended by itself, by a signal too (a crash), is not waited for again.
  if (child.exitCode !== null || child.signalCode !== null) {
    return;
  }
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  await exited;
}

export interface CoreOptions {
  /** Port of a running devserver the core talks to (instead of the build's servers). */
  apiPort?: number;
  /** The dev.* store methods (dev.storeGet, dev.storeSet). */
  testHooks?: boolean;
  /** A data folder to keep (a restart of the same client); by default a fresh one, removed on stop. */
  dataDir?: string;
  /** The file every open-file dialog answers while it exists (absent: the dialog is cancelled). */
  openFile?: string;
}

export async function startCore(options: CoreOptions = {}): Promise<RunningCore> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'corvexa-e2e-'));
  const args = ['--port', '0', '--data-dir', dataDir];
  if (options.apiPort) {
    args.push('--api-port', String(options.apiPort));
  }
  if (options.testHooks) {
    args.push('--test-hooks');
  }
  if (options.openFile) {
    args.push('--open-file', options.openFile);
  }
  // A UI build folder to serve instead of the one built into corvexa-web (UI work without relinking).
  if (process.env.CORVEXA_UI_DIST) {
    args.push('--ui-dist', process.env.CORVEXA_UI_DIST);
  }
  const child: ChildProcess = spawn(join(buildDir, 'bin/corvexa-web'), args, {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const started = await waitForOutput(child, 'corvexa-web', /listening on (http:\/\/\S+?)\/?\s[^]*?page: \S+\?bridge=(\w+)\s/);
  const url = started[1]!;
  const secret = started[2]!;
  return {
    url,
    secret,
    appUrl(path = '/') {
      return `${url}${path}${path.includes('?') ? '&' : '?'}bridge=${secret}`;
    },
    async stop() {
      await stopChild(child);
      if (!options.dataDir) {
        rmSync(dataDir, { recursive: true, force: true });
      }
    },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGKILL');
        await exited;
      }
    },
  };
}

export interface RunningDevserver {
  url: string;
  port: number;
  /** A request to the devserver (its /dev/ control endpoints included); the JSON answer. */
  request(method: string, path: string, body?: unknown, token?: string): Promise<unknown>;
  /** The lines the devserver has printed since it started listening. */
  log(): string[];
  stop(): Promise<void>;
}

export interface DevserverOptions {
  /** A fixed port (a restart of the same service); by default any free one. */
  port?: number;
  /** A data folder that outlives this process; by default the service keeps everything in memory. */
  dataDir?: string;
}

export async function startDevserver(options: DevserverOptions = {}): Promise<RunningDevserver> {
  const storage = options.dataDir ? ['--data-dir', options.dataDir] : ['--memory'];
  const args = ['--port', String(options.port ?? 0), ...storage, '--dev-control'];
  const child: ChildProcess = spawn(join(buildDir, 'bin/corvexa-devserver'), args, {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // Its log (standard error) is read from the start, so the pipe never fills and tests can look
  // at it; standard output only says where it listens.
  let printed = '';
  child.stderr!.on('data', (chunk: Buffer) => {
    printed += chunk.toString();
  });
  const url = await waitForListening(child, 'corvexa-devserver');
  child.stdout!.resume();
  return {
    url,
    log: () => printed.split('\n').filter((line) => line !== ''),
    port: Number(new URL(url).port),
    async request(method, path, body, token) {
      const headers: Record<string, string> = { 'content-type': 'application/json' };
      if (token) {
        headers.authorization = `Bearer ${token}`;
      }
      const response = await fetch(`${url}${path}`, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      return text ? JSON.parse(text) : null;
    },
    stop: () => stopChild(child),
  };
}

/** Chromium's stand-ins for the camera and microphone, granted without a prompt. */
export const fakeMediaDevices = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];

export function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...extraArgs,
    ],
  });
}

/** The size of the window the app's pages are tried at. */
export const appViewport = { width: 415, height: 900 };

/**
 * A page for the app, at the app's window size, whose every screen is checked for accessibility:
 * call expectAccessible(page) before the test ends.
 */
export async function openAppPage(browser: Browser): Promise<Page> {
  const page = await browser.newPage({ viewport: appViewport });
  await watchAccessibility(page);
  return page;
}

/**
 * Calls a core method over a bridge connection of its own, from a page of the core's origin that
 * is not the app (the shipped /v.txt), so the app's own pages can navigate freely meanwhile.
 */
export async function controlPage(browser: Browser, core: RunningCore) {
  const page = await browser.newPage();
  await page.goto(`${core.url}/v.txt`);
  const secret = core.secret;
  return {
    async call<T = unknown>(method: string, params: object = {}): Promise<T> {
      return page.evaluate(
        async ({ method, params, secret }) => {
          const socket = new WebSocket(`ws://${location.host}/bridge?secret=${secret}`);
          await new Promise((opened) => socket.addEventListener('open', opened));
          const answer = new Promise<{ result?: unknown; error?: { message: string } }>((got) =>
            socket.addEventListener('message', (event) => {
              const message = JSON.parse(String(event.data));
              if (message.id === 1) {
                got(message);
              }
            }),
          );
          socket.send(JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }));
          const message = await answer;
          socket.close();
          if (message.error) {
            throw new Error(message.error.message);
          }
          return message.result;
        },
        { method, params, secret },
      ) as Promise<T>;
    },
    /** The page the calls run in (a bridge connection of its own per call). */
    page,
    close: () => page.close(),
  };
}

export type ControlPage = Awaited<ReturnType<typeof controlPage>>;

/** The devserver and the browser one test file shares; started before its tests, stopped after. */
export interface SharedServices {
  devserver: RunningDevserver;
  browser: Browser;
}

/** Registers the hooks that start the file's devserver and browser, and stop them at the end. */
export function useSharedServices(options: { browserArgs?: string[] } = {}): SharedServices {
  const shared = {} as SharedServices;
  beforeAll(async () => {
    shared.devserver = await startDevserver();
    shared.browser = await launchBrowser(options.browserArgs);
  });
  afterAll(async () => {
    await shared.browser?.close();
    await shared.devserver?.stop();
  });
  return shared;
}

/** One test's client: its own core (with the test hooks), a control page and an app page. */
export interface AppUnderTest extends SharedServices {
  core: RunningCore;
  control: ControlPage;
  page: Page;
}

/**
 * Registers the hooks that give every test a fresh core, control page and app page against the
 * file's devserver and browser. After the test, the app page must pass the accessibility check;
 * everything stops either way. The fields are filled before each test: read them inside tests and
 * hooks, not when the file is loaded.
 */
export function useAppPerTest(): AppUnderTest {
  const shared = useSharedServices();
  const app = {} as AppUnderTest;
  beforeEach(async () => {
    app.devserver = shared.devserver;
    app.browser = shared.browser;
    app.core = await startCore({ apiPort: shared.devserver.port, testHooks: true });
    app.control = await controlPage(shared.browser, app.core);
    app.page = await openAppPage(shared.browser);
  });
  afterEach(async () => {
    try {
      if (app.page) {
        await expectAccessible(app.page);
      }
    } finally {
      await app.page?.close();
      await app.control?.close();
      await app.core?.stop();
    }
  });
  return app;
}

/** One of several clients in a test: its own core, control connection and app page, signed in. */
export interface SignedInClient {
  username: string;
  core: RunningCore;
  control: ControlPage;
  page: Page;
  /** A value of the client's store (record defaults to the account's). */
  stored(key: string, record?: string): Promise<unknown>;
  /** Navigates the app page to a path of the app. */
  open(path: string): Promise<void>;
  stop(): Promise<void>;
}

/**
 * Registers the hooks for tests with several clients against the file's devserver and browser:
 * `signedIn(username)` starts a client whose store holds real tokens of a devserver account. After
 * each test every client's page must pass the accessibility check; every client stops either way.
 */
export function useSignedInClients(options: { browserArgs?: string[] } = {}) {
  const shared = useSharedServices(options);
  const clients: SignedInClient[] = [];

  afterEach(async () => {
    const failures: unknown[] = [];
    for (const client of clients.splice(0)) {
      await client.stop().catch((error: unknown) => failures.push(error));
    }
    if (failures.length > 0) {
      throw failures[0];
    }
  });

  /**
   * A client of the devserver account `username` (made when missing). By default its store is given
   * tokens directly; `throughLogin` signs in with the e-mail code on the sign-in screen instead, so
   * the session start runs (the account's key pair is made and uploaded, as for a new device).
   * `openFile` is the file the client's open-file dialog answers (the contacts import).
   */
  async function signedIn(
    username: string,
    fields: { first_name?: string; last_name?: string } = {},
    options: { throughLogin?: boolean; openFile?: string } = {},
  ): Promise<SignedInClient> {
    const { devserver, browser } = shared;
    const email = `${username}@example.com`;
    const account = (await devserver.request('POST', '/dev/accounts', { username, email, ...fields })) as {
      access: string;
      refresh: string;
    };
    const core = await startCore({ apiPort: devserver.port, testHooks: true, openFile: options.openFile });
    const control = await controlPage(browser, core);
    await control.call('store.applyFirstRunDefaults');
    const page = await openAppPage(browser);
    if (options.throughLogin) {
      await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, account.access);
      await signInWithCode(devserver, page, core, email);
    } else {
      const store = (key: string, value: unknown) => control.call('dev.storeSet', { record: 'storedAccount', key, value });
      await store('stored_account_access_token', account.access);
      await store('stored_account_refresh_token', account.refresh);
      await store('stored_account_username', username);
      await store('stored_account_profile', { username, ...fields });
    }
    const client: SignedInClient = {
      username,
      core,
      control,
      page,
      stored: async (key, record = 'storedAccount') => (await control.call<{ value: unknown }>('dev.storeGet', { record, key })).value,
      open: async (path) => {
        await page.goto(core.appUrl(path));
      },
      async stop() {
        try {
          await expectAccessible(page);
        } finally {
          await page.close();
          await control.close();
          await core.stop();
        }
      },
    };
    clients.push(client);
    return client;
  }

  return { shared, signedIn };
}

/** Signs in on the sign-in screen with the e-mail code the devserver sent; ends on the timeline. */
export async function signInWithCode(devserver: RunningDevserver, page: Page, core: RunningCore, email: string): Promise<void> {
  const testId = (id: string) => `[data-testid="${id}"]`;
  await page.goto(core.appUrl('/login'));
  await page.locator(`${testId('login-contact')} input`).fill(email);
  await page.locator(testId('login-send-code')).click();
  await page.locator(testId('code-input')).waitFor({ timeout: 15_000 });
  let code: string | undefined;
  const deadline = Date.now() + 10_000;
  while (!code && Date.now() < deadline) {
    const codes = (await devserver.request('GET', '/dev/codes')) as Array<{ destination: string; code: string }>;
    code = codes.filter((sent) => sent.destination === email).at(-1)?.code;
  }
  if (!code) {
    throw new Error(`no code was sent to ${email}`);
  }
  await page.locator(`${testId('code-input')} input`).fill(code);
  await page.locator(testId('code-confirm')).click();
  const until = Date.now() + 30_000;
  while (new URL(page.url()).pathname !== '/timeline') {
    if (Date.now() > until) {
      throw new Error(`signing in ended on ${page.url()}`);
    }
    await page.waitForTimeout(100);
  }
}
