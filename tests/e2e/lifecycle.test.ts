// What screens and the root screen run in the background, seen from the devserver's request log:
// a screen's poll lives while its page is shown, the counters reload runs from the start, the
// core's debug lines reach the debug console, and a session start ends signed in or signed out.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import {
  useAppPerTest,
  type ControlPage,
  type RunningCore,
  type RunningDevserver,
} from './support';

interface ServedRequest {
  method: string;
  path: string;
  status: number;
  time: string;
}

const testId = (id: string) => `[data-testid="${id}"]`;
const sessionsList = '/api-general/sessions/v1/all/';
const countersLoad = '/api-general/counters/v1/get/all/';

describe('screen lifecycle and background work', () => {
  // A fresh core, control page and app page for every test (checked for accessibility after it).
  const app = useAppPerTest();
  let devserver: RunningDevserver;
  let browser: Browser;
  let core: RunningCore;
  let control: ControlPage;
  let page: Page;

  beforeEach(async () => {
    ({ devserver, browser, core, control, page } = app);
    await devserver.request('DELETE', '/dev/faults');
  });

  const store = (record: string, key: string, value: unknown) => control.call('dev.storeSet', { record, key, value });
  const stored = async (record: string, key: string) =>
    (await control.call<{ value: unknown }>('dev.storeGet', { record, key })).value;
  const path = () => new URL(page.url()).pathname;
  const waitForPath = (expected: string, timeout = 15_000) => expect.poll(path, { timeout }).toBe(expected);
  const served = async (requestPath: string) =>
    ((await devserver.request('GET', '/dev/requests')) as ServedRequest[]).filter((request) => request.path === requestPath);
  const pause = (milliseconds: number) => new Promise((done) => setTimeout(done, milliseconds));

  /** A signed-in session: real tokens from the devserver and a profile, defaults applied. */
  async function signIn(username: string) {
    const account = (await devserver.request('POST', '/dev/accounts', { username, email: `${username}@example.com` })) as {
      access: string;
      refresh: string;
    };
    await control.call('store.applyFirstRunDefaults');
    await store('storedAccount', 'stored_account_access_token', account.access);
    await store('storedAccount', 'stored_account_refresh_token', account.refresh);
    await store('storedAccount', 'stored_account_username', username);
    await store('storedAccount', 'stored_account_profile', { username });
  }

  it('the sessions poll stops when the side menu leads away from the screen, and resumes on coming back', async () => {
    await signIn('poll_watcher');
    await page.goto(core.appUrl('/account/session-management'));
    await page.locator(testId('current-session')).waitFor();
    // Polling: at least two fetches 3 seconds apart.
    await expect.poll(async () => (await served(sessionsList)).length, { timeout: 10_000 }).toBeGreaterThanOrEqual(2);

    await page.evaluate(() => (document.querySelector('ion-menu') as unknown as { open(): Promise<boolean> }).open());
    await page.locator(testId('side-notifications')).click();
    await waitForPath('/notifications');
    // The sessions page is still mounted under the new one, but its poll has stopped.
    expect(await page.locator('ion-router-outlet > .ion-page').count()).toBeGreaterThanOrEqual(2);
    await pause(500); // a fetch already on its way may still land
    const whenLeft = (await served(sessionsList)).length;
    await pause(7_000);
    expect((await served(sessionsList)).length).toBe(whenLeft);

    await page.locator('ion-toolbar', { hasText: 'Notifications' }).locator(testId('back')).click();
    await waitForPath('/account/session-management');
    await expect.poll(async () => (await served(sessionsList)).length, { timeout: 10_000 }).toBeGreaterThanOrEqual(whenLeft + 2);
  });

  it('a fresh page load starts the 10-second counters reload without any change of visibility', async () => {
    await signIn('counter_watcher');
    await page.goto(core.appUrl('/timeline'));
    await waitForPath('/timeline');
    await expect.poll(async () => (await served(countersLoad)).length, { timeout: 10_000 }).toBeGreaterThanOrEqual(1);
    const first = (await served(countersLoad)).length;
    await pause(21_000);
    const loads = await served(countersLoad);
    // The load at start (and perhaps the counters channel's first frame), then one every 10 s.
    expect(loads.length - first).toBeGreaterThanOrEqual(2);
    expect(loads.length - first).toBeLessThanOrEqual(3);
    const times = loads.map((load) => Date.parse(load.time));
    const gaps = times.slice(1).map((time, index) => time - times[index]!);
    expect(gaps.filter((gap) => gap > 9_000 && gap < 11_500).length).toBeGreaterThanOrEqual(1);
  });

  it("with debug mode on, the core's lines about an injected server fault reach the debug console", async () => {
    await signIn('debug_watcher');
    await store('storedSettings', 'stored_settings_enableDebugMode', true);
    await page.goto(core.appUrl('/timeline'));
    await waitForPath('/timeline');
    await page.locator(testId('debug-console-tab')).click();
    await expect.poll(async () => (await served(countersLoad)).length, { timeout: 10_000 }).toBeGreaterThanOrEqual(1);

    // The next periodic reload meets the 500.
    await devserver.request('POST', '/dev/faults', { path: countersLoad, status: 500, count: 1 });
    await expect
      .poll(() => page.locator(testId('debug-console')).textContent(), { timeout: 15_000 })
      .toContain('Received 500 Internal Server Error. Not retrying.');
    const text = (await page.locator(testId('debug-console')).textContent()) ?? '';
    expect(text).toMatch(/\[Log ID: \d+\] \d\d:\d\d:\d\d: {17}=> corvexa log: core/);
  });

  it('the side menu is not there on the sign-in screen the page loads on', async () => {
    await control.call('store.applyFirstRunDefaults');
    await page.goto(core.appUrl('/login'));
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 15_000 }).toBe('Login');
    expect(await page.evaluate(() => document.querySelector('ion-menu') === null)).toBe(true);
  });

  it.each([
    ['keeps failing', 'signed out, with the reason', 10],
    // Two failures: the API client's own retry elsewhere fails too, the session start's retry does not.
    ['fails for a moment', 'signed in on the next page', 2],
  ])('a sign-in whose key step %s ends %s, never in between', async (_, outcome, failures) => {
    const username = `key_fault_${failures}`;
    const email = `${username}@example.com`;
    const { access } = (await devserver.request('POST', '/dev/accounts', { username, email })) as { access: string };
    await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, access);
    await control.call('store.applyFirstRunDefaults');
    await page.goto(core.appUrl('/login'));
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 15_000 }).toBe('Login');
    await page.locator(`${testId('login-contact')} input`).fill(email);
    await page.locator(testId('login-send-code')).click();
    await page.locator(testId('code-input')).waitFor();
    const codes = (await devserver.request('GET', '/dev/codes')) as { destination: string; code: string }[];
    const code = codes.filter((sent) => sent.destination === email).at(-1)!.code;

    await devserver.request('POST', '/dev/faults', { path: '/api-general/key/v1/get/', status: 503, count: failures });
    await page.locator(`${testId('code-input')} input`).fill(code);
    await page.locator(testId('code-confirm')).click();

    if (outcome.startsWith('signed in')) {
      await waitForPath('/timeline', 30_000);
      expect(await stored('storedAccount', 'stored_account_access_token')).toEqual(expect.any(String));
      return;
    }
    // The reason shows under the form, where the person is.
    await expect
      .poll(() => page.locator(testId('login-form-error')).textContent().catch(() => null), { timeout: 30_000 })
      .toBe('Signing in could not be completed, so you are signed out. Please request a new code and try again.');
    expect(path()).toBe('/login');
    await page.locator(testId('login-contact')).waitFor();
    for (const key of ['stored_account_access_token', 'stored_account_refresh_token', 'stored_account_username', 'stored_account_profile']) {
      expect(await stored('storedAccount', key), key).toBeNull();
    }
    // The service session of that sign-in was closed.
    const closed = await served('/api-general/auth/v1/logout/');
    expect(closed.at(-1)?.status).toBeLessThan(300);
  });
});
