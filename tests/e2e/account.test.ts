// The account screens against the devserver: the profile editor's fields survive a reload, extra
// and main contacts are confirmed with the codes the devserver sent, and the main e-mail keeps its
// guard while no main phone exists.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type RunningDevserver, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}

/** The last code the devserver sent to `destination`. */
async function codeSentTo(devserver: RunningDevserver, destination: string): Promise<string> {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    const codes = (await devserver.request('GET', '/dev/codes')) as Array<{ destination: string; code: string }>;
    const code = codes.filter((sent) => sent.destination === destination).at(-1)?.code;
    if (code) {
      return code;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no code was sent to ${destination}`);
}

const input = (page: Page, id: string) => page.locator(`${testId(id)} input`);

async function openEditor(client: SignedInClient): Promise<void> {
  await client.open('/account/settings');
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('AccountSettings');
  await expect.poll(() => input(client.page, 'profile-firstName').count(), { timeout: 10_000 }).toBe(1);
}

/** Types the code into the open verification prompt and confirms it. */
async function enterCode(page: Page, code: string): Promise<void> {
  const field = page.locator(`ion-alert ${testId('verify-code')}`);
  await field.waitFor({ timeout: 10_000 });
  await field.fill(code);
  await page.locator(`ion-alert ${testId('verify-confirm')}`).click();
  await page.locator('ion-alert').waitFor({ state: 'detached', timeout: 10_000 });
}

describe('account screens', () => {
  const { shared, signedIn } = useSignedInClients();

  it('shows the account panel with the stored profile and its entries', async () => {
    const ann = await signedIn(uniqueName('panel'), { first_name: 'Ann', last_name: 'Lee' });
    await ann.control.call('account.refresh');
    await ann.open('/account');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('Account');
    await expect.poll(() => ann.page.locator(testId('account-panel-name')).textContent(), { timeout: 10_000 }).toBe('Ann Lee');
    expect(await ann.page.locator(testId('account-panel-email')).textContent()).toBe(`${ann.username}@example.com`);
    await ann.page.screenshot({ path: screenshotPath('account-panel') });

    await ann.page.locator(testId('account-entry-edit')).click();
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('AccountSettings');
    // A narrow window shows the sub-screen alone; a wide one keeps the panel beside it.
    const visiblePanels = () => ann.page.locator(`.account-layout ${testId('account-panel')}`).count();
    expect(await visiblePanels()).toBe(0);
    await ann.page.setViewportSize({ width: 1200, height: 800 });
    await ann.open('/account/stats');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('Stats');
    await expect.poll(visiblePanels, { timeout: 10_000 }).toBe(1);
    await expect.poll(() => ann.page.locator(testId('stats-row')).count(), { timeout: 10_000 }).toBe(35);
    await expect.poll(() => ann.page.locator(testId('stats-total')).textContent()).toMatch(/^\d+$/);
    await ann.page.screenshot({ path: screenshotPath('account-wide-stats') });
  });

  it('keeps edited names, time zone and first day of the week across a reload', async () => {
    const ann = await signedIn(uniqueName('edit'), { first_name: 'Ann', last_name: 'Lee' });
    await ann.control.call('account.refresh');
    // The time zone and the day are offered only with these settings.
    await ann.control.call('settings.set', { key: 'stored_settings_useCustomTimezone', value: true });
    await ann.control.call('settings.set', { key: 'stored_settings_useFirstDayOfTheWeekBasedOnCurrentLocation', value: false });
    await openEditor(ann);
    const { page } = ann;
    await expect.poll(() => input(page, 'profile-firstName').inputValue(), { timeout: 10_000 }).toBe('Ann');

    // Each field's own "Apply"; the screen settles for a second after each.
    const apply = async (field: string) => {
      await page.locator(testId(`profile-${field}-apply`)).click();
      await page.locator(testId(`profile-${field}-apply`)).waitFor({ state: 'detached', timeout: 10_000 });
      await expect.poll(() => page.locator('.account-settings').getAttribute('aria-busy'), { timeout: 5_000 }).toBe('false');
    };
    await input(page, 'profile-firstName').fill('Anna');
    await apply('firstName');
    await page.locator(testId('profile-timezone')).selectOption('UTC +03:00');
    await apply('timezone');
    await page.locator(testId('profile-weekStart')).selectOption('7');
    await apply('weekStart');
    await page.screenshot({ path: screenshotPath('account-settings') });

    await page.reload();
    await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('AccountSettings');
    await expect.poll(() => input(page, 'profile-firstName').inputValue(), { timeout: 10_000 }).toBe('Anna');
    expect(await input(page, 'profile-lastName').inputValue()).toBe('Lee');
    expect(await page.locator(testId('profile-timezone')).inputValue()).toBe('UTC +03:00');
    expect(await page.locator(testId('profile-weekStart')).inputValue()).toBe('7');
    expect(await ann.stored('stored_account_first_name')).toBe('Anna');
    expect(await ann.stored('stored_account_timezone')).toBe('UTC +03:00');
    expect(await ann.stored('stored_account_week_start')).toBe(7);
  });

  it('adds an extra e-mail and confirms it with the code the devserver sent', async () => {
    const ann = await signedIn(uniqueName('extra'));
    await ann.control.call('account.refresh');
    await openEditor(ann);
    const { page } = ann;
    const address = `${ann.username}.second@example.com`;

    await input(page, 'new-extra-email').fill(address);
    await page.locator(testId('new-extra-email-apply')).click();
    await page.locator(`ion-alert ${testId('verify-code')}`).waitFor({ timeout: 10_000 });
    await checkAccessibility(page, 'extra e-mail verification prompt');
    await expect.poll(() => page.locator(testId('extra-email-status')).textContent()).toBe('Verification required');

    await enterCode(page, await codeSentTo(shared.devserver, address));
    await expect.poll(() => page.locator(testId('extra-email-status')).textContent(), { timeout: 10_000 }).toBe('Added and verified email');

    // The service holds it verified: a fresh visit shows it so.
    await page.reload();
    await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('AccountSettings');
    await expect.poll(() => page.locator(testId('extra-email-value')).textContent(), { timeout: 10_000 }).toBe(address);
    expect(await page.locator(testId('extra-email-status')).textContent()).toBe('Added and verified email');
  });

  it('deletes the main e-mail only once a main phone exists', async () => {
    const ann = await signedIn(uniqueName('guard'));
    await ann.control.call('account.refresh');
    const email = `${ann.username}@example.com`;
    await openEditor(ann);
    const { page } = ann;
    await expect.poll(() => input(page, 'main-email').inputValue(), { timeout: 10_000 }).toBe(email);
    expect(await page.locator(testId('main-email-delete')).count()).toBe(0);
    // The core refuses it too, whoever asks.
    expect(await ann.control.call('profile.deleteContact', { kind: 'email', main: true, value: email })).toMatchObject({
      done: false,
      notice: 'needs_other_contact',
    });
    expect(await ann.stored('stored_account_main_email')).toBe(email);

    await input(page, 'main-phone').fill('+14155550123');
    await page.locator(testId('main-phone-apply')).click();
    await enterCode(page, await codeSentTo(shared.devserver, '+14155550123'));
    await expect.poll(() => ann.stored('stored_account_main_phone'), { timeout: 10_000 }).toBe('+14155550123');

    await page.locator(testId('main-email-delete')).click();
    await expect.poll(() => ann.stored('stored_account_main_email'), { timeout: 10_000 }).toBe('');
    await expect.poll(() => input(page, 'main-email').inputValue()).toBe('');
    // Now the phone is the only main contact: it cannot be deleted.
    expect(await page.locator(testId('main-phone-delete')).count()).toBe(0);
  });

  it('shows the background choice, and deactivation signs the account out', async () => {
    const ann = await signedIn(uniqueName('leave'));
    await ann.open('/account/customization');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('AccountCustomization');
    await ann.page.locator(testId('customization-none')).waitFor({ timeout: 10_000 });
    expect(await ann.page.locator(testId('customization-apply')).evaluate((button) => (button as HTMLElement & { disabled: boolean }).disabled)).toBe(true);

    await ann.open('/account/delete');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('DeleteAccount');
    await ann.page.locator(testId('delete-confirm')).click();
    await expect.poll(() => ann.stored('stored_account_access_token'), { timeout: 15_000 }).toBeNull();
    await expect.poll(() => new URL(ann.page.url()).pathname, { timeout: 20_000 }).not.toBe('/account/delete');
  });
});
