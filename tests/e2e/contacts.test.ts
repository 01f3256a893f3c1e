// Contacts, profiles and blocking between real clients: each signed in on its own core against
// the file's devserver, through the real UI, core and service.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => new URL(page.url()).pathname;

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

async function openScreen(client: SignedInClient, route: string, name: string): Promise<void> {
  await client.open(route);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe(name);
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
    expect(publicKey).toEqual(expect.any(String));
    const serverCopy = await shared.devserver.request('GET', '/api-general/key/v1/get/', undefined, token);
    await ann.control.call('dev.storeSet', { record: 'storedAccount', key: 'stored_account_private_key', value: null });

    await openScreen(ann, '/account/contacts', 'Contacts');
    const notice = ann.page.locator(testId('contacts-key-missing'));
    await notice.waitFor({ timeout: 20_000 });
    expect(await notice.textContent()).toContain('Restore your encryption key');
    await ann.page.locator(testId('contacts-key-backup')).click();
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/account/key-backup-management');
    await expect.poll(() => pageReady(ann.page), { timeout: 20_000 }).toBe('KeyBackupManagement');

    expect(await ann.stored('stored_account_public_key')).toEqual(publicKey);
    expect(await ann.stored('stored_account_private_key')).toBeNull();
    expect(await shared.devserver.request('GET', '/api-general/key/v1/get/', undefined, token)).toEqual(serverCopy);
    const lists = (await shared.devserver.request('GET', '/api-general/contacts/v1/devices-contacts/', undefined, token)) as { data: unknown[] };
    expect(lists.data).toEqual([]);
  });
});
