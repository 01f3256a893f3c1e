// Sign-in, registration, QR sign-in and sessions through the real UI, core and devserver.
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import {
  checkAccessibility,
  controlPage,
  expectAccessible,
  openAppPage,
  startCore,
  useSharedServices,
  type RunningCore,
  type RunningDevserver,
} from './support';

type Control = Awaited<ReturnType<typeof controlPage>>;

interface SentCode {
  destination: string;
  purpose: string;
  code: string;
  verify_id: string;
}

interface SessionRecord {
  session_id: string | number;
  name: string;
  current_session: boolean;
}

/** One running client: its core, a control connection and a page of the app. */
interface Client {
  core: RunningCore;
  control: Control;
  page: Page;
  stored(key: string): Promise<unknown>;
  stop(): Promise<void>;
}

const testId = (id: string) => `[data-testid="${id}"]`;

describe('sign-in, registration, QR sign-in and sessions', () => {
  const shared = useSharedServices();
  let devserver: RunningDevserver;
  let browser: Browser;
  const clients: Client[] = [];

  beforeAll(() => {
    ({ devserver, browser } = shared);
  });

  afterEach(async () => {
    // Every client stops; the first failure of their accessibility checks is the test's.
    const failures: unknown[] = [];
    for (const client of clients.splice(0)) {
      await client.stop().catch((error: unknown) => failures.push(error));
    }
    if (failures.length > 0) {
      throw failures[0];
    }
  });

  async function startClient(): Promise<Client> {
    const core = await startCore({ apiPort: devserver.port, testHooks: true });
    const control = await controlPage(browser, core);
    await control.call('store.applyFirstRunDefaults');
    const page = await openAppPage(browser);
    const client: Client = {
      core,
      control,
      page,
      stored: async (key) => (await control.call<{ value: unknown }>('dev.storeGet', { record: 'storedAccount', key })).value,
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

  const path = (page: Page) => new URL(page.url()).pathname;
  const waitForPath = (page: Page, expected: string, timeout = 20_000) =>
    expect.poll(() => path(page), { timeout }).toBe(expected);

  async function openLogin(client: Client): Promise<void> {
    await client.page.goto(client.core.appUrl('/login'));
    await expect.poll(() => client.page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 15_000 }).toBe('Login');
  }

  async function type(page: Page, id: string, text: string): Promise<void> {
    await page.locator(`${testId(id)} input`).fill(text);
  }

  /** The newest one-time code the devserver sent to `destination`. */
  async function codeFor(destination: string): Promise<string> {
    let found: SentCode | undefined;
    await expect
      .poll(
        async () => {
          const codes = (await devserver.request('GET', '/dev/codes')) as SentCode[];
          found = codes.filter((code) => code.destination === destination).at(-1);
          return found !== undefined;
        },
        { timeout: 10_000 },
      )
      .toBe(true);
    return found!.code;
  }

  async function signInByCode(client: Client, contact: string, destination = contact): Promise<void> {
    await openLogin(client);
    await type(client.page, 'login-contact', contact);
    await client.page.locator(testId('login-send-code')).click();
    await client.page.locator(testId('code-input')).waitFor();
    // Typed in lower case: the field and the request upper-case it.
    await type(client.page, 'code-input', (await codeFor(destination)).toLowerCase());
    await client.page.locator(testId('code-confirm')).click();
  }

  /** A signed-in client of a new devserver account. */
  async function signedInClient(username: string): Promise<Client> {
    const email = `${username}@example.com`;
    await createAccount({ username, email });
    const client = await startClient();
    await signInByCode(client, email);
    await waitForPath(client.page, '/timeline');
    return client;
  }

  /** A devserver account whose only sessions are the ones its clients sign in to. */
  async function createAccount(fields: { username: string; email?: string; phone?: string }): Promise<void> {
    const { access } = (await devserver.request('POST', '/dev/accounts', fields)) as { access: string };
    await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, access);
  }

  async function sessionsOf(token: string): Promise<SessionRecord[]> {
    return (await devserver.request('GET', '/api-general/sessions/v1/all/', undefined, token)) as SessionRecord[];
  }

  it('signs in by an e-mail code and lands on /timeline with the tokens and profile stored', async () => {
    await createAccount({ username: 'mail_user', email: 'mail_user@example.com' });
    const client = await startClient();
    await openLogin(client);
    await client.page.screenshot({ path: screenshotPath('login') });

    // Capitals in the address: the code request sends it lower-cased.
    await signInByCode(client, 'Mail_User@Example.com', 'mail_user@example.com');
    await waitForPath(client.page, '/timeline');
    expect(await client.stored('stored_account_access_token')).toEqual(expect.any(String));
    expect(await client.stored('stored_account_is_safe_login')).toBe(false);
    expect(await client.stored('stored_account_username')).toBe('mail_user');
  });

  it('shows the code step with the resend countdown, and goes back without clearing the field', async () => {
    await createAccount({ username: 'step_user', email: 'step_user@example.com' });
    const client = await startClient();
    const { page } = client;
    await openLogin(client);
    await type(page, 'login-contact', 'step_user@example.com');
    await page.locator(testId('login-send-code')).click();
    await page.locator(testId('code-input')).waitFor();
    await expect.poll(() => page.locator(testId('code-resend')).textContent()).toMatch(/^\s*Resend code \(\d+s\)\s*$/);
    await expect.poll(() => page.locator(testId('code-resend')).getAttribute('disabled')).not.toBeNull();
    await type(page, 'code-input', 'ab12');
    expect(await page.locator(`${testId('code-input')} input`).inputValue()).toBe('AB12');
    await page.screenshot({ path: screenshotPath('login-code-step') });

    await page.locator(testId('code-back')).click();
    expect(await page.locator(`${testId('login-contact')} input`).inputValue()).toBe('step_user@example.com');
  });

  it('refuses a text that is neither an e-mail address nor a phone number', async () => {
    const client = await startClient();
    await openLogin(client);
    await type(client.page, 'login-contact', '+123456789');
    await client.page.locator(testId('login-send-code')).click();
    // Shown by the field, which is marked invalid and described by it.
    await expect.poll(() => client.page.locator(testId('login-contact-error')).textContent()).toMatch(/^\s*Enter your e-mail or phone number\.\s*$/);
    const field = client.page.locator(`${testId('login-contact')} input`);
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    const describedBy = await field.getAttribute('aria-describedby');
    expect(await client.page.locator(`#${describedBy}`).textContent()).toContain('Enter your e-mail or phone number.');
    expect(await client.page.locator('ion-toast').count()).toBe(0);
    expect(await client.page.locator(testId('code-input')).count()).toBe(0);
  });

  it('signs in by a phone number of a region that gets SMS', async () => {
    // A Spanish mobile number: Spain is not among the blocked regions.
    const phone = '+34612345678';
    await createAccount({ username: 'phone_user', phone });
    const client = await startClient();
    await signInByCode(client, phone);
    await waitForPath(client.page, '/timeline');
    expect(await client.stored('stored_account_username')).toBe('phone_user');
  });

  it('a number of a blocked region shows the texts and keeps "Send code" disabled', async () => {
    const client = await startClient();
    const { page } = client;
    await openLogin(client);
    await type(page, 'login-contact', '+79161234567');
    await expect
      .poll(() => page.locator(testId('login-blocked-region')).textContent())
      .toBe('We are sorry, but we are temporarily unable to send SMS to your country (RU).Please use email instead.');
    // The button reflects its disabled property in its own render, a moment after the page's.
    const sendCodeDisabled = () => page.locator(testId('login-send-code')).getAttribute('disabled');
    await expect.poll(sendCodeDisabled).not.toBeNull();

    await type(page, 'login-contact', 'someone@example.com');
    await expect.poll(() => page.locator(testId('login-blocked-region')).count()).toBe(0);
    await expect.poll(sendCodeDisabled).toBeNull();
  });

  it('registers a new user and lands on onboarding', async () => {
    const client = await startClient();
    const { page } = client;
    await page.goto(client.core.appUrl('/register'));
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.pageReady), { timeout: 15_000 }).toBe('Register');

    await type(page, 'register-username', ' Ne');
    await expect.poll(() => page.locator(`${testId('register-username')} input`).inputValue()).toBe('@_ne');
    await page.locator(testId('register-hint')).waitFor();
    await type(page, 'register-username', ' New Person');
    await expect.poll(() => page.locator(`${testId('register-username')} input`).inputValue()).toBe('@_new_person');
    await type(page, 'register-contact', 'New.Person@Example.com');
    await page.locator(testId('register-send-code')).click();
    await page.locator(testId('code-input')).waitFor();

    await type(page, 'code-input', await codeFor('New.Person@Example.com'));
    await page.locator(testId('code-confirm')).click();
    await waitForPath(page, '/onboarding/welcome');
    expect(await client.stored('stored_account_username')).toBe('_new_person');
    expect(await client.stored('stored_account_access_token')).toEqual(expect.any(String));
  });

  it('signs a second client in through the QR code scanned by a signed-in one', async () => {
    const scanner = await signedInClient('qr_scanner');
    const waiting = await startClient();
    await openLogin(waiting);
    await waiting.page.locator(testId('login-scan-qr')).click();
    const code = waiting.page.locator(testId('login-qr-code'));
    await expect.poll(() => code.getAttribute('data-qr-text'), { timeout: 15_000 }).toMatch(/^[^$]+\$[^$]+\$[^$]+$/);
    await waiting.page.waitForTimeout(500); // the sheet's opening animation
    await checkAccessibility(waiting.page, 'login QR sheet');
    await waiting.page.screenshot({ path: screenshotPath('login-qr-sheet') });
    const image = await code.evaluate((canvas) => (canvas as HTMLCanvasElement).toDataURL('image/png'));

    // The scanner's camera films the QR code the waiting client shows.
    await scanner.page.addInitScript(fakeCameraShowing, image);
    await scanner.page.goto(scanner.core.appUrl('/scan-qr'));
    const alert = scanner.page.locator('ion-alert').last();
    await expect.poll(() => alert.evaluate((shown) => (shown as unknown as { header: string }).header).catch(() => null), { timeout: 20_000 }).toBe(
      'Success',
    );
    expect(await alert.evaluate((shown) => (shown as unknown as { message: string }).message)).toBe('Login request was successful.');

    await waitForPath(waiting.page, '/timeline');
    expect(await waiting.stored('stored_account_username')).toBe('qr_scanner');
  });

  it('lists both sessions, renames one, closes the other, and closing the current one ends on /out', async () => {
    const first = await signedInClient('sessions_user');
    const second = await startClient();
    await signInByCode(second, 'sessions_user@example.com');
    await waitForPath(second.page, '/timeline');

    const { page } = first;
    await page.goto(first.core.appUrl('/account/session-management'));
    await page.locator(testId('current-session')).waitFor();
    await expect.poll(() => page.locator(testId('other-session')).count(), { timeout: 10_000 }).toBe(1);

    // The rename alert's field is named, and Enter in it confirms.
    await page.locator(testId('current-session-rename')).click();
    await page.locator('ion-alert input').fill('My desktop');
    expect(await page.locator('ion-alert input').getAttribute('aria-label')).toBe('New session name');
    await page.locator('ion-alert input').press('Enter');
    await expect.poll(() => page.locator(testId('current-session-name')).textContent(), { timeout: 8_000 }).toBe('My desktop');

    await page.locator(testId('other-session-menu')).click();
    await page.locator('ion-action-sheet button', { hasText: 'Close session' }).click();
    await expect.poll(() => page.locator(testId('other-session')).count()).toBe(0);
    const token = (await first.stored('stored_account_access_token')) as string;
    const left = await sessionsOf(token);
    expect(left.map((session) => [session.name, session.current_session])).toEqual([['My desktop', true]]);

    // Closing this client's own session asks first; Cancel keeps it.
    await page.locator(testId('current-session-close')).click();
    await page.locator('ion-alert').last().locator('button', { hasText: 'Cancel' }).click();
    await page.waitForTimeout(300);
    expect(path(page)).toBe('/account/session-management');
    await page.locator(testId('current-session-close')).click();
    await checkAccessibility(page, 'close session alert');
    await page.locator('ion-alert').last().locator('button', { hasText: 'Close session' }).click();
    await waitForPath(page, '/out');
  });
});

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}

/** Runs in the page: getUserMedia gives a stream of a canvas that shows `image` on white. */
function fakeCameraShowing(image: string): void {
  const stream = async (): Promise<MediaStream> => {
    const picture = new Image();
    picture.src = image;
    await picture.decode();
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext('2d')!;
    const paint = () => {
      context.fillStyle = '#ffffff';
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.drawImage(picture, (canvas.width - 400) / 2, (canvas.height - 400) / 2, 400, 400);
    };
    paint();
    setInterval(paint, 100);
    return canvas.captureStream(10);
  };
  Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia: stream }, configurable: true });
}
