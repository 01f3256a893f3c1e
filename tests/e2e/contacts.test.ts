// Contacts, profiles and blocking between real clients: each signed in on its own core against
// the file's devserver, through the real UI, core and service.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, expectAccessible, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => new URL(page.url()).pathname;

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

async function openScreen(client: SignedInClient, route: string, name: string): Promise<void> {
  await client.open(route);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe(name);
}

/** Lets the screen's accessibility check run before a toast starts fading in over it. */
const screenChecked = (client: SignedInClient) => expectAccessible(client.page);

const folder = mkdtempSync(join(tmpdir(), 'corvexa-e2e-contacts-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const rowNames = (page: Page, list: string) =>
  page.locator(`${testId(list)} ${testId('contact-row-name')}`).evaluateAll((nodes) => nodes.map((node) => node.textContent?.trim() ?? ''));

async function chooseFromMenu(page: Page, menu: string, action: string): Promise<void> {
  await page.locator(testId(menu)).click();
  await page.locator(testId(`contacts-action-${action}`)).click();
}

interface DeviceList {
  device_id: string;
  data: string;
}

/** The records that may hold a blocked user's content, each seeded with one value. */
const purgedRecords = ['storedBlogs', 'storedBookmarks', 'storedEvents', 'storedChats', 'storedTimeline', 'storedNotifications', 'storedCalls'];

describe('blocking', () => {
  const { signedIn } = useSignedInClients();

  it("a blocked user's profile shows it, after a reload too, and the stored content of others is gone", async () => {
    const ann = await signedIn(uniqueName('bann'));
    const ben = await signedIn(uniqueName('bben'), { first_name: 'Ben', last_name: 'Ray' });
    for (const record of purgedRecords) {
      await ann.control.call('dev.storeSet', { record, key: 'probe', value: [{ author: ben.username }] });
    }
    await ann.control.call('dev.storeSet', { record: 'storedSettings', key: 'probe', value: 'kept' });

    await openScreen(ann, `/user/${ben.username}`, 'User');
    await expect.poll(() => ann.page.locator(testId('user-name')).textContent(), { timeout: 10_000 }).toBe('Ben Ray');
    expect(await ann.page.locator(testId('user-blocked')).count()).toBe(0);

    await ann.page.locator(testId('user-entry-block')).click();
    const alert = ann.page.locator('ion-alert').last();
    await expect.poll(() => alert.textContent()).toContain('Are you sure you want to block this user?');
    await checkAccessibility(ann.page, 'block confirmation');
    await alert.locator('button', { hasText: 'Confirm' }).click();
    await ann.page.locator(testId('user-blocked')).waitFor({ timeout: 10_000 });
    expect(await ann.page.locator(testId('user-entry-unblock')).count()).toBe(1);

    for (const record of purgedRecords) {
      expect(await ann.stored('probe', record), record).toBeNull();
    }
    expect(await ann.stored('probe', 'storedSettings')).toBe('kept');

    // The service holds the block: a reload asks again and still shows it; the list has them.
    await ann.page.reload();
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('User');
    await ann.page.locator(testId('user-blocked')).waitFor({ timeout: 10_000 });
    await openScreen(ann, '/account/blocked-users', 'BlockedUsers');
    await expect.poll(() => ann.page.locator(testId('blocked-user-name')).allTextContents(), { timeout: 10_000 }).toEqual([ben.username]);

    // Unblocking from the list removes the row, and the profile no longer shows the block.
    await ann.page.locator(testId('blocked-user')).locator('button').click();
    await ann.page.locator('ion-action-sheet button', { hasText: 'Unblock user' }).click();
    await expect.poll(() => ann.page.locator(testId('blocked-user')).count(), { timeout: 10_000 }).toBe(0);
    await openScreen(ann, `/user/${ben.username}`, 'User');
    await ann.page.locator(testId('user-entry-block')).waitFor({ timeout: 10_000 });
    expect(await ann.page.locator(testId('user-blocked')).count()).toBe(0);
  });
});

describe('contacts without the private key', () => {
  const { shared, signedIn } = useSignedInClients();

  it('a device holding only the public key keeps its key pair and is sent to the key backup', async () => {
    const ann = await signedIn(uniqueName('kann'), {}, { throughLogin: true });
    const token = String(await ann.stored('stored_account_access_token'));
    const publicKey = await ann.stored('stored_account_public_key');
    const privateKey = await ann.stored('stored_account_private_key');
    expect(publicKey).toEqual(expect.any(String));
    expect(privateKey).toEqual(expect.any(String));
    const serverCopy = await shared.devserver.request('GET', '/api-general/key/v1/get/', undefined, token);
    await ann.control.call('dev.storeSet', { record: 'storedAccount', key: 'stored_account_private_key', value: null });

    await openScreen(ann, '/account/contacts', 'Contacts');
    const notice = ann.page.locator(testId('contacts-key-missing'));
    await notice.waitFor({ timeout: 20_000 });
    expect(await notice.textContent()).toContain('Restore your encryption key');
    expect(await ann.stored('stored_account_private_key')).toBeNull();
    expect(await ann.stored('stored_account_public_key')).toEqual(publicKey);
    await ann.page.locator(testId('contacts-key-backup')).click();
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/account/key-backup-management');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('KeyBackupManagement');

    // The key backup screen restores the same key from the service's backup: the pair is the old one.
    await expect.poll(() => ann.stored('stored_account_private_key'), { timeout: 10_000 }).toEqual(privateKey);
    expect(await ann.stored('stored_account_public_key')).toEqual(publicKey);
    expect(await shared.devserver.request('GET', '/api-general/key/v1/get/', undefined, token)).toEqual(serverCopy);
    const lists = (await shared.devserver.request('GET', '/api-general/contacts/v1/devices-contacts/', undefined, token)) as { data: unknown[] };
    expect(lists.data).toEqual([]);
  });
});

describe('contacts import', () => {
  const { shared, signedIn } = useSignedInClients();

  it('a vCard of three people, two of them users: the matched users and the address book; a second machine keeps its own list', async () => {
    const bob = uniqueName('cbob');
    const cat = uniqueName('ccat');
    await shared.devserver.request('POST', '/dev/accounts', { username: bob, email: `${bob}@example.com`, phone: '+447400123456' });
    await shared.devserver.request('POST', '/dev/accounts', { username: cat, email: `${cat}@example.com` });
    const file = join(folder, 'three.vcf');
    writeFileSync(
      file,
      [
        'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nTEL;TYPE=CELL:+44 (7400) 123-456\r\nEND:VCARD',
        `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cat Jones\r\nEMAIL:${cat}@example.com\r\nEND:VCARD`,
        'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dan Brown\r\nTEL:+44 7700 900399\r\nEND:VCARD\r\n',
      ].join('\r\n'),
    );
    const username = uniqueName('cann');
    const first = await signedIn(username, {}, { throughLogin: true, openFile: file });

    await openScreen(first, '/account/contacts', 'Contacts');
    await first.page.locator(testId('contacts-empty')).waitFor({ timeout: 20_000 });
    await screenChecked(first);
    await first.page.locator(testId('contacts-import')).click();
    await expect.poll(() => rowNames(first.page, 'contacts-users'), { timeout: 20_000 }).toEqual([bob, cat]);
    await expect.poll(() => first.page.locator('ion-toast').last().evaluate((toast) => (toast as HTMLElement & { message?: string }).message)).toBe(
      'Contacts read from the file: 3',
    );
    await first.page.locator(testId('contacts-tab-system')).click();
    await expect.poll(() => rowNames(first.page, 'contacts-system'), { timeout: 10_000 }).toEqual(['Bob Stone', 'Cat Jones', 'Dan Brown']);

    // The matched user's menu leads to their profile, which shows them in the contacts.
    await first.page.locator(testId('contacts-tab-users')).click();
    await first.page.locator(`${testId('contacts-users')} ${testId('contact-row')}[data-username="${bob}"] button`).click();
    await checkAccessibility(first.page, 'synced contact menu');
    await first.page.locator(testId('contacts-action-viewProfile')).click();
    await expect.poll(() => pageReady(first.page), { timeout: 20_000 }).toBe('User');
    await first.page.locator(testId('user-in-contacts')).waitFor({ timeout: 10_000 });
    expect(await first.page.locator(testId('user-entry-addToContacts')).count()).toBe(0);

    // The same user on a second machine: it synchronises from the service and uploads its own list.
    const second = await signedIn(username, {}, { throughLogin: true });
    await openScreen(second, '/account/contacts', 'Contacts');
    await expect.poll(() => rowNames(second.page, 'contacts-users'), { timeout: 20_000 }).toEqual([bob, cat]);
    const token = String(await second.stored('stored_account_access_token'));
    const deviceLists = async () =>
      ((await shared.devserver.request('GET', '/api-general/contacts/v1/devices-contacts/', undefined, token)) as { data: DeviceList[] }).data;
    const beforeUpload = await deviceLists();
    expect(beforeUpload).toHaveLength(2);
    const secondMachineList = beforeUpload[1];

    // The first machine synchronises again: its upload replaces only its own list.
    await openScreen(first, '/account/contacts', 'Contacts');
    await screenChecked(first);
    await chooseFromMenu(first.page, 'contacts-menu', 'updateAll');
    await expect.poll(() => first.page.locator('ion-toast').last().evaluate((toast) => (toast as HTMLElement & { message?: string }).message), {
      timeout: 20_000,
    }).toBe('Your contacts were updated.');
    const afterUpload = await deviceLists();
    expect(afterUpload.map((list) => list.device_id)).toEqual(beforeUpload.map((list) => list.device_id));
    expect(afterUpload).toContainEqual(secondMachineList);
    await expect.poll(() => rowNames(first.page, 'contacts-users'), { timeout: 10_000 }).toEqual([bob, cat]);
  });
});

describe('searches', () => {
  const { shared, signedIn } = useSignedInClients();

  it('a user found globally is added to the contacts and found there; a blocked one found and unblocked', async () => {
    const ann = await signedIn(uniqueName('sann'), {}, { throughLogin: true });
    const dan = uniqueName('sdan');
    await shared.devserver.request('POST', '/dev/accounts', { username: dan, email: `${dan}@example.com`, first_name: 'Dan', last_name: 'Hart' });

    // Nothing synchronised yet: adding says so and changes nothing.
    await openScreen(ann, '/account/contacts/search/global', 'GlobalUserSearch');
    const addFound = async () => {
      await ann.page.locator(`${testId('global-searchbar')} input`).fill(dan);
      const row = ann.page.locator(`${testId('found-user')}[data-username="${dan}"]`);
      await row.waitFor({ timeout: 10_000 });
      await row.locator('button').click();
      await ann.page.locator(testId('contacts-action-addToList')).click();
      const alert = ann.page.locator('ion-alert').last();
      await alert.waitFor();
      const header = await alert.locator('.alert-title').textContent();
      await checkAccessibility(ann.page, 'contact addition notice');
      await alert.locator('button').click();
      return header;
    };
    expect(await addFound()).toBe('Contacts not synchronised yet');
    expect(await ann.stored('stored_contacts_corvexa', 'storedContacts')).toBeNull();

    await openScreen(ann, '/account/contacts', 'Contacts');
    await ann.page.locator(testId('contacts-empty')).waitFor({ timeout: 20_000 });
    await openScreen(ann, '/account/contacts/search/global', 'GlobalUserSearch');
    expect(await addFound()).toBe('Success!');
    await ann.page.locator(`${testId('found-user')}[data-username="${dan}"] ${testId('found-user-in-contacts')}`).waitFor();

    await openScreen(ann, '/account/contacts/search', 'ContactsSearch');
    await ann.page.locator(`${testId('contacts-searchbar')} input`).fill(dan.slice(0, 6));
    await expect.poll(() => rowNames(ann.page, 'contacts-search-users'), { timeout: 10_000 }).toEqual([dan]);
    await ann.page.locator(`${testId('contacts-searchbar')} input`).fill(dan.slice(0, 6).toUpperCase());
    await ann.page.locator(testId('contacts-search-empty')).waitFor({ timeout: 10_000 });

    await ann.control.call('users.block', { username: dan });
    await openScreen(ann, '/account/blocked-users/search', 'BlockedUsersSearch');
    await screenChecked(ann);
    await ann.page.locator(`${testId('blocked-searchbar')} input`).fill(dan);
    const blockedRow = ann.page.locator(`${testId('blocked-user')}[data-username="${dan}"]`);
    await blockedRow.waitFor({ timeout: 10_000 });
    await blockedRow.locator('button').click();
    await ann.page.locator(testId('contacts-action-unblock')).click();
    await expect.poll(() => blockedRow.count(), { timeout: 10_000 }).toBe(0);
    expect(await ann.control.call<{ users: unknown[] }>('blocked.list', { fetch: true })).toEqual({ users: [] });
  });
});
