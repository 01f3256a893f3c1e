// Start-up and navigation through the real UI, the real core and the devserver.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import {
  useAppPerTest,
  type ControlPage,
  type RunningCore,
  type RunningDevserver,
} from './support';

describe('start-up and navigation', () => {
  // A fresh core, control page and app page for every test (checked for accessibility after it).
  const app = useAppPerTest();
  let devserver: RunningDevserver;
  let browser: Browser;
  let core: RunningCore;
  let control: ControlPage;
  let page: Page;

  beforeEach(() => {
    ({ devserver, browser, core, control, page } = app);
  });

  const store = (record: string, key: string, value: unknown) => control.call('dev.storeSet', { record, key, value });
  const stored = async (record: string, key: string) =>
    (await control.call<{ value: unknown }>('dev.storeGet', { record, key })).value;
  const path = () => new URL(page.url()).pathname;
  const waitForPath = (expected: string, timeout = 15_000) => expect.poll(path, { timeout }).toBe(expected);

  /** A signed-in session: real tokens from the devserver and a profile, defaults applied. */
  async function signIn(username: string) {
    const account = (await devserver.request('POST', '/dev/accounts', { username })) as { access: string; refresh: string };
    await control.call('store.applyFirstRunDefaults');
    await store('storedAccount', 'stored_account_access_token', account.access);
    await store('storedAccount', 'stored_account_refresh_token', account.refresh);
    await store('storedAccount', 'stored_account_username', username);
    await store('storedAccount', 'stored_account_profile', { username });
  }

  it('first ever start writes the defaults before the first screen, without a reload, and ends on /login', async () => {
    let loads = 0;
    page.on('load', () => loads++);
    await page.goto(core.appUrl('/'));
    await waitForPath('/login');
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady)).toBe('Login');
    expect(loads).toBe(1);
    expect(await stored('storedSystemData', 'stored_system_are_default_settings_applied')).toBe(true);
    expect(await stored('storedSettings', 'stored_settings_theme')).toBe('auto');
  });

  it('a stored token without a profile goes to /login', async () => {
    // A token the service accepts: a made-up one would fail the visit tracking's call with 401,
    // and a session that cannot be refreshed ends on /out, racing the splash's own decision.
    const account = (await devserver.request('POST', '/dev/accounts', { username: 'profileless' })) as { access: string };
    await control.call('store.applyFirstRunDefaults');
    await store('storedAccount', 'stored_account_access_token', account.access);
    await page.goto(core.appUrl('/splash'));
    await waitForPath('/login');
  });

  it('restore on with a last address lands there', async () => {
    await signIn('restorer');
    await store('storedSettings', 'stored_settings_restoreApplicationState', true);
    await store('storedAccount', 'stored_account_session_last_url', '/chats/chat/5');
    await page.goto(core.appUrl('/splash'));
    await waitForPath('/chats/chat/5');
  });

  it('a push link arriving during the wait goes to /timeline, then to the link a second later', async () => {
    await signIn('pusher');
    await store('storedSettings', 'stored_settings_restoreApplicationState', true);
    await store('storedAccount', 'stored_account_session_last_url', '/chats/chat/5');
    const visited: { path: string; at: number }[] = [];
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame()) {
        visited.push({ path: new URL(frame.url()).pathname, at: Date.now() });
      }
    });
    const splashAsked = new Promise<void>((asked) =>
      page.on('websocket', (socket) =>
        socket.on('framesent', (frame) => {
          if (String(frame.payload).includes('"navigation.splash"')) {
            asked();
          }
        }),
      ),
    );
    await page.goto(core.appUrl('/splash'));
    await splashAsked;
    await page.waitForTimeout(200);
    await control.call('navigation.setPushLink', { link: '/events/event/3' });
    await waitForPath('/events/event/3');
    const timeline = visited.find((entry) => entry.path === '/timeline');
    const link = visited.find((entry) => entry.path === '/events/event/3');
    expect(timeline).toBeDefined();
    expect(visited.some((entry) => entry.path === '/chats/chat/5')).toBe(false);
    // The visits are stamped when the page reports them, so a loaded machine can shift either
    // stamp by a little; the link must still come clearly after the timeline, not with it.
    expect(link!.at - timeline!.at).toBeGreaterThanOrEqual(700);
  });

  it('restore off removes the last address on the next navigation', async () => {
    await signIn('forgetful');
    await store('storedSettings', 'stored_settings_restoreApplicationState', false);
    await store('storedAccount', 'stored_account_session_last_url', '/chats/chat/5');
    await page.goto(core.appUrl('/timeline'));
    await expect.poll(() => stored('storedAccount', 'stored_account_session_last_url')).toBeNull();
  });

  it('a protected route without a token ends on /out, which never redirects', async () => {
    await control.call('store.applyFirstRunDefaults');
    await page.goto(core.appUrl('/account/wallet'));
    await waitForPath('/out');
    await expect.poll(() => page.getByText('The session was terminated').isVisible()).toBe(true);
    await page.goto(core.appUrl('/out'));
    await page.waitForTimeout(500);
    expect(path()).toBe('/out');
  });

  it('goBack on a fresh page goes to the first segment of the path', async () => {
    await signIn('wanderer');
    await page.goto(core.appUrl('/account/wallet/transactions'));
    await expect.poll(() => page.locator('[data-testid="route-title"]').textContent()).toBe('WalletTransactions');
    await page.locator('[data-testid="back"]').click();
    await waitForPath('/account');
  });

  it('theme auto follows a change of the system scheme', async () => {
    await control.call('store.applyFirstRunDefaults');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.goto(core.appUrl('/login'));
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady)).toBe('Login');
    const dark = () => page.evaluate(() => document.documentElement.classList.contains('ion-palette-dark'));
    expect(await dark()).toBe(false);
    await page.emulateMedia({ colorScheme: 'dark' });
    await expect.poll(dark).toBe(true);
    await page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(dark).toBe(false);
  });

  it('sign-out stops when the service refuses it, and otherwise wipes the store and ends on /out', async () => {
    await signIn('leaver');
    await devserver.request('POST', '/dev/faults', { path: '/api-general/auth/v1/logout/', status: 500 });
    await page.goto(core.appUrl('/logout'));
    await page.locator('[data-testid="logout-confirm"]').click();
    await expect.poll(() => page.getByText('Error').first().isVisible()).toBe(true);
    expect(await stored('storedAccount', 'stored_account_username')).toBe('leaver');
    await page.locator('ion-alert button').click();
    await page.locator('[data-testid="logout-confirm"]').click();
    await waitForPath('/out');
    expect(await stored('storedAccount', 'stored_account_username')).toBeNull();
  });
});
