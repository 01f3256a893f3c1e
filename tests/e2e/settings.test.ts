// The settings screen against the devserver: each switch changes what its readers show at once,
// clearing the application cache keeps the user signed in with their preferences, and resetting
// all data ends the session on the service first.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, expectAccessible, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => new URL(page.url()).pathname;
const dark = (page: Page) => page.evaluate(() => document.documentElement.classList.contains('ion-palette-dark'));
const heading = (page: Page) => page.locator('.ion-page:not(.ion-page-hidden) h1').last().textContent();

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}

interface SessionRecord {
  session_id: number | string;
  current_session: boolean;
}

async function openSettings(client: SignedInClient): Promise<void> {
  await client.open('/settings');
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('AppSettings');
  await client.page.locator(testId('settings-theme')).waitFor({ timeout: 10_000 });
}

/** Flips an Ionic toggle the way a person does, and waits until it shows `checked`. */
async function toggle(page: Page, id: string, checked: boolean): Promise<void> {
  const element = page.locator(testId(id));
  if ((await element.evaluate((toggleElement) => (toggleElement as HTMLElement & { checked: boolean }).checked)) !== checked) {
    await element.click();
  }
  await expect.poll(() => element.evaluate((toggleElement) => (toggleElement as HTMLElement & { checked: boolean }).checked)).toBe(checked);
}

async function confirmAlert(page: Page): Promise<void> {
  const button = page.locator('ion-alert button.alert-button-role-confirm');
  await button.waitFor({ timeout: 10_000 });
  await checkAccessibility(page, 'confirmation alert');
  await button.click();
}

describe('application settings', () => {
  const { shared, signedIn } = useSignedInClients();

  it('applies each switch to its readers at once: theme, language, week start, the bottom menu', async () => {
    const ann = await signedIn(uniqueName('switches'));
    const { page } = ann;
    // Moments exist for this user, so the bottom menu may lead to them.
    await ann.control.call('dev.storeSet', { record: 'storedBlogs', key: 'stored_blogs_moments', value: [] });
    // The account's own first day of the week: Wednesday.
    await ann.control.call('account.refresh');
    await ann.control.call('profile.update', { weekStart: 3 });

    // The settings are reached from a main screen, whose bottom menu stays mounted beneath them.
    await ann.open('/timeline');
    await page.locator(testId('bottom-menu-blogs')).waitFor({ timeout: 20_000 });
    expect(await page.locator(testId('bottom-menu-calls')).count()).toBe(1);
    await page.locator(testId('bottom-menu-menu')).click();
    await page.locator(`${testId('side-menu')} ion-item`).filter({ hasText: /^Settings$/ }).click();
    await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('AppSettings');
    await page.locator(testId('settings-theme')).waitFor({ timeout: 10_000 });
    // The screen's own accessibility check ends before the theme changes under it: colours read
    // half in one theme and half in the other are no contrast a person ever sees.
    await expectAccessible(page);

    await page.locator(testId('settings-theme')).selectOption('dark');
    await expect.poll(() => dark(page)).toBe(true);
    expect(await ann.stored('stored_settings_theme', 'storedSettings')).toBe('dark');
    await page.screenshot({ path: screenshotPath('settings-dark') });
    await page.locator(testId('settings-theme')).selectOption('light');
    await expect.poll(() => dark(page)).toBe(false);

    await page.locator(testId('settings-language')).selectOption('fr');
    await expect.poll(() => heading(page)).toBe('Paramètres');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('fr');
    // "Use system language": the browser's English.
    await page.locator(testId('settings-language')).selectOption('system');
    await expect.poll(() => heading(page)).toBe('Settings');
    expect(await ann.stored('stored_settings_language', 'storedSettings')).toBe('en');

    // The week follows the account's first day once the location no longer decides it.
    await toggle(page, 'setting-useFirstDayOfTheWeekBasedOnCurrentLocation', false);
    await expect.poll(() => page.locator(testId('settings-week-start')).textContent()).toBe('The week starts on Wednesday');
    await toggle(page, 'setting-useFirstDayOfTheWeekBasedOnCurrentLocation', true);
    await expect.poll(() => page.locator(testId('settings-week-start')).textContent()).not.toBe('The week starts on Wednesday');

    await toggle(page, 'setting-replaceMomentsWithBlogs', true);
    await toggle(page, 'setting-replaceCallsWithContacts', true);
    await page.screenshot({ path: screenshotPath('settings'), fullPage: true });

    // Back on the main screen, without a reload: its bottom menu shows the replacements.
    await page.locator(`.ion-page:not(.ion-page-hidden) ${testId('back')}`).last().click();
    await expect.poll(() => path(page), { timeout: 10_000 }).toBe('/timeline');
    await page.locator(testId('bottom-menu-moments')).waitFor({ timeout: 15_000 });
    expect(await page.locator(testId('bottom-menu-contacts')).count()).toBe(1);
    expect(await page.locator(testId('bottom-menu-blogs')).count()).toBe(0);
  });

  it('clears the application cache and keeps the user signed in with their preferences', async () => {
    const ann = await signedIn(uniqueName('cache'));
    await ann.control.call('settings.set', { key: 'stored_settings_theme', value: 'dark' });
    await ann.control.call('settings.set', { key: 'stored_settings_language', value: 'de' });
    await ann.control.call('dev.storeSet', { record: 'storedChats', key: 'stored_chats_personal', value: [{ chat_id: 'old' }] });
    const token = await ann.stored('stored_account_access_token');
    await openSettings(ann);
    const { page } = ann;

    await page.locator(testId('settings-clearCache')).click();
    await confirmAlert(page);
    await expect.poll(() => ann.stored('stored_chats_personal', 'storedChats'), { timeout: 15_000 }).toBeNull();
    await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('AppSettings');
    expect(await ann.stored('stored_account_access_token')).toBe(token);
    expect(await ann.stored('stored_settings_theme', 'storedSettings')).toBe('dark');
    expect(await ann.stored('stored_settings_language', 'storedSettings')).toBe('de');
    await expect.poll(() => dark(page)).toBe(true);
    await expect.poll(() => heading(page), { timeout: 10_000 }).toBe('Einstellungen');
  });

  it('resets all data: the session ends on the service before the local data goes', async () => {
    const ann = await signedIn(uniqueName('reset'));
    // A second session of the same account watches the service's sessions list.
    const { access: watcher } = (await shared.devserver.request('POST', '/dev/accounts', { username: ann.username })) as { access: string };
    const sessions = async () => (await shared.devserver.request('GET', '/api-general/sessions/v1/all/', undefined, watcher)) as SessionRecord[];
    expect(await sessions()).toHaveLength(2);
    await openSettings(ann);

    await ann.page.locator(testId('settings-reset')).click();
    await confirmAlert(ann.page);
    await expect.poll(() => sessions(), { timeout: 15_000 }).toHaveLength(1);
    expect((await sessions())[0]?.current_session).toBe(true);
    await expect.poll(() => ann.stored('stored_account_access_token'), { timeout: 10_000 }).toBeNull();
    await expect.poll(() => path(ann.page), { timeout: 20_000 }).not.toBe('/settings');
  });

  it('shows the version and the date of the build on the about screen', async () => {
    const ann = await signedIn(uniqueName('about'));
    await ann.open('/about');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('AboutApp');
    await expect.poll(() => ann.page.locator(testId('about-version')).textContent(), { timeout: 10_000 }).toMatch(/^\d+\.\d+\.\d+/);
    // A long English date such as "December 16, 2026".
    expect(await ann.page.locator(testId('about-last-updated')).textContent()).toMatch(/^[A-Z][a-z]+ \d{1,2}, \d{4}$/);
  });
});
