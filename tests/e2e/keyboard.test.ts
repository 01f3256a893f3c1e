// The client used with the keyboard only, as a person with a screen reader would: signing in,
// the bottom menu and the side menu, the onboarding tour, and the translated sign-in screen.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import {
  checkAccessibility,
  useAppPerTest,
  type ControlPage,
  type RunningCore,
  type RunningDevserver,
} from './support';

const onboardingChain = [
  '/onboarding/welcome',
  '/onboarding/did',
  '/onboarding/notifications',
  '/onboarding/tags',
  '/onboarding/events',
  '/onboarding/chats',
  '/onboarding/blogs',
  '/onboarding/congratulations',
];

/** What has the keyboard focus: its nearest test id, whether it sits in an inert part, its text. */
interface Focused {
  testId: string | null;
  inert: boolean;
  inMenu: boolean;
  tag: string;
  text: string;
}

function focusedNow(page: Page): Promise<Focused> {
  return page.evaluate(() => {
    const active = document.activeElement;
    return {
      testId: active?.closest('[data-testid]')?.getAttribute('data-testid') ?? null,
      inert: active?.closest('[inert], [aria-hidden="true"], .ion-page-hidden') !== null,
      inMenu: active?.closest('ion-menu') != null,
      tag: active?.tagName.toLowerCase() ?? '',
      text: (active?.textContent ?? '').trim(),
    };
  });
}

describe('keyboard only', () => {
  // A fresh core, control page and app page for every test (checked for accessibility after it).
  const app = useAppPerTest();
  let devserver: RunningDevserver;
  let browser: Browser;
  let core: RunningCore;
  let control: ControlPage;
  let page: Page;

  beforeEach(async () => {
    ({ devserver, browser, core, control, page } = app);
    await control.call('store.applyFirstRunDefaults');
  });

  const path = () => new URL(page.url()).pathname;
  const waitForPath = (expected: string, timeout = 20_000) => expect.poll(path, { timeout }).toBe(expected);
  const pageReady = () => page.evaluate(() => document.documentElement.dataset.pageReady);

  /**
   * Presses Tab until the control with the test id has the focus. Every stop on the way must be
   * a part of the page a person sees: nothing of a covered page.
   */
  async function tabTo(testId: string | string[], limit = 25): Promise<void> {
    const wanted = Array.isArray(testId) ? testId : [testId];
    const visited: string[] = [];
    for (let presses = 0; presses < limit; presses++) {
      await page.keyboard.press('Tab');
      const focused = await focusedNow(page);
      expect(focused.inert, `Tab reached a covered element: ${JSON.stringify(focused)}`).toBe(false);
      if (focused.testId !== null && wanted.includes(focused.testId)) {
        return;
      }
      visited.push(focused.testId ?? `${focused.tag}:${focused.text.slice(0, 20)}`);
    }
    throw new Error(`${wanted.join(' or ')} not reached by Tab; focus went ${visited.join(' → ')}`);
  }

  /** The newest one-time code the devserver sent to the address. */
  async function codeFor(destination: string): Promise<string> {
    let code: string | undefined;
    await expect
      .poll(async () => {
        const codes = (await devserver.request('GET', '/dev/codes')) as { destination: string; code: string }[];
        code = codes.filter((sent) => sent.destination === destination).at(-1)?.code;
        return code !== undefined;
      })
      .toBe(true);
    return code!;
  }

  /** Signs in from /login with the keyboard: Tab, typing and Enter. */
  async function signInByKeyboard(email: string): Promise<void> {
    await page.goto(core.appUrl('/login'));
    await expect.poll(pageReady, { timeout: 15_000 }).toBe('Login');
    await expect.poll(() => page.title()).toBe('Login – Corvexa');
    await tabTo('login-contact');
    await page.keyboard.type(email);
    await page.keyboard.press('Enter');
    // The code step opens with the focus in the code field.
    await expect.poll(async () => (await focusedNow(page)).testId, { timeout: 10_000 }).toBe('code-input');
    await page.keyboard.type(await codeFor(email));
    await page.keyboard.press('Enter');
  }

  it('signs in and moves through the bottom menu and the side menu with the keyboard', async () => {
    const { access } = (await devserver.request('POST', '/dev/accounts', {
      username: 'keys_user',
      email: 'keys_user@example.com',
    })) as { access: string };
    await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, access);

    await signInByKeyboard('keys_user@example.com');
    await waitForPath('/timeline');
    await expect.poll(pageReady).toBe('Timeline');

    const current = () =>
      page.locator('ion-router-outlet > .ion-page:not([inert]) [data-testid="bottom-menu"] [aria-current="page"]').evaluateAll((entries) =>
        entries.map((entry) => entry.getAttribute('data-testid')),
      );
    await expect.poll(current).toEqual(['bottom-menu-timeline']);

    // A tab: focus moves to the new screen's heading, and only its entry is marked.
    await tabTo('bottom-menu-events');
    await page.keyboard.press('Enter');
    await waitForPath('/events');
    await expect.poll(async () => (await focusedNow(page)).tag).toBe('h1');
    await expect.poll(() => page.title()).toBe('Events – Corvexa');
    await expect.poll(current).toEqual(['bottom-menu-events']);

    // "Menu" opens the side menu; Escape closes it and gives the focus back to "Menu".
    await tabTo('bottom-menu-menu');
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await focusedNow(page)).inMenu, { timeout: 10_000 }).toBe(true);
    await tabTo('side-digital-id');
    await page.waitForTimeout(400); // the menu's opening animation
    await checkAccessibility(page, 'side menu');
    await page.screenshot({ path: screenshotPath('side-menu-focus') });
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await focusedNow(page)).testId, { timeout: 10_000 }).toBe('bottom-menu-menu');

    // An entry of the side menu leads on, with the focus on the new screen's heading.
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await focusedNow(page)).inMenu, { timeout: 10_000 }).toBe(true);
    await tabTo('side-test', 40);
    await page.keyboard.press('Enter');
    await waitForPath('/test');
    await expect.poll(async () => (await focusedNow(page)).tag).toBe('h1');
    expect((await focusedNow(page)).inert).toBe(false);

    // The key backup screen: its heading first, then its controls in order.
    await page.goto(core.appUrl('/account/key-backup-management'));
    await expect.poll(pageReady, { timeout: 15_000 }).toBe('KeyBackupManagement');
    await expect.poll(async () => (await focusedNow(page)).text).toBe('Key Backup Management');
    await tabTo('back');
    // The first key control: the download when the keys are here, else the restore.
    await tabTo(['download-backup', 'restore-backup']);
    await page.screenshot({ path: screenshotPath('key-backup-focus') });
  });

  it('walks the onboarding with Tab and Enter without leaving it', async () => {
    await page.goto(core.appUrl('/register'));
    await expect.poll(pageReady, { timeout: 15_000 }).toBe('Register');
    await expect.poll(async () => (await focusedNow(page)).tag).toBe('h1');
    await tabTo('register-username');
    await page.keyboard.type('tour guide');
    await tabTo('register-contact');
    await page.keyboard.type('tour_guide@example.com');
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await focusedNow(page)).testId, { timeout: 10_000 }).toBe('code-input');
    await page.keyboard.type(await codeFor('tour_guide@example.com'));
    await page.keyboard.press('Enter');

    const visited: string[] = [];
    for (const step of onboardingChain) {
      await waitForPath(step);
      visited.push(step);
      // The shown step has the focus on its heading; the steps before it are out of reach.
      await expect.poll(async () => (await focusedNow(page)).tag).toBe('h1');
      const reachable = () =>
        page.locator('ion-router-outlet > .ion-page:not([inert]):not(.ion-page-hidden)').evaluateAll((pages) =>
          pages.map((shown) => `${shown.className} ${shown.querySelector('h1')?.textContent ?? ''}`),
        );
      await expect.poll(reachable).toHaveLength(1);
      if (step === '/onboarding/congratulations') {
        break;
      }
      await tabTo('onboarding-next');
      await page.keyboard.press('Enter');
    }
    expect(visited).toEqual(onboardingChain);
    await tabTo('onboarding-go-to-app');
    await page.keyboard.press('Enter');
    await waitForPath('/timeline');
  });

  it.each([
    ['en', 'Login'],
    ['ru', 'Вход'],
    ['de', 'Anmelden'],
  ])('the sign-in screen in %s: the language attribute, the title, the push request by Tab', async (language, title) => {
    await control.call('dev.storeSet', { record: 'storedSettings', key: 'stored_settings_language', value: language });
    await page.goto(core.appUrl('/login'));
    await expect.poll(pageReady, { timeout: 15_000 }).toBe('Login');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe(language);
    await expect.poll(() => page.title()).toBe(`${title} – Corvexa`);
    // The request to allow notifications is part of the page: reached by Tab, covering nothing.
    await page.locator('[data-testid="push-notice"]').waitFor();
    await tabTo('push-notice-ok');
    const notice = await page.locator('[data-testid="push-notice"]').boundingBox();
    const logo = await page.locator('[data-testid="login-logo"]').boundingBox();
    expect(notice!.y + notice!.height).toBeLessThanOrEqual(logo!.y);
    await page.screenshot({ path: screenshotPath(`login-push-focus-${language}`) });
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('[data-testid="push-notice"]').count()).toBe(0);
    // Answered, the focus goes on to the contact field.
    await expect.poll(async () => (await focusedNow(page)).testId).toBe('login-contact');
    await tabTo('login-send-code');
  });
});

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}
