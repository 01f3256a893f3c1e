// The screens around one chat between real clients: a secure chat created on the create screen
// with two contacts picked in the contact picker, a member removed on the participants screen (the
// chat key is replaced for the others, and the removed member's client is given nothing more), an invitation
// accepted, and the details, statistics, gallery and customization screens.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => new URL(page.url()).pathname;
/** Waits until no animation runs (a sheet or alert has finished opening). */
const settled = (page: Page) => page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

const messageTexts = (page: Page) =>
  page.locator(`${testId('message-list')} ${testId('message-text')}`).evaluateAll((nodes) => nodes.map((node) => node.textContent?.trim() ?? ''));

async function openScreen(client: SignedInClient, address: string, screen: string): Promise<void> {
  await client.open(address);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe(screen);
}

async function openChat(client: SignedInClient, chatId: string): Promise<void> {
  await openScreen(client, `/chats/chat/${chatId}`, 'Chat');
  await client.page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
}

async function write(client: SignedInClient, text: string): Promise<void> {
  await client.page.locator(testId('composer-editor')).click();
  await client.page.keyboard.type(text);
  await client.page.keyboard.press('Enter');
  await expect.poll(() => messageTexts(client.page), { timeout: 10_000 }).toContain(text);
}

/** Gives the client matched contacts, as the contacts synchronisation would have stored them. */
async function storeContacts(client: SignedInClient, people: SignedInClient[]): Promise<void> {
  const contacts = people.map((person) => ({ name: person.username, username: person.username, phones: [], emails: [{ email: `${person.username}@example.com` }], image: { base64String: '' } }));
  await client.control.call('dev.storeSet', { record: 'storedContacts', key: 'stored_contacts_corvexa', value: contacts });
}

/** Picks `people` in the open contact picker and presses "Done". */
async function pick(page: Page, people: SignedInClient[]): Promise<void> {
  const sheet = page.locator(testId('contact-picker'));
  await sheet.and(page.locator('[data-presented="true"]')).waitFor({ timeout: 10_000 });
  await settled(page);
  expect(await sheet.locator(testId('contact-picker-finish')).textContent()).toContain('Close');
  for (const person of people) {
    await sheet.locator(testId(`contact-picker-add-${person.username}`)).click();
    await sheet.locator(testId(`contact-picker-remove-${person.username}`)).waitFor();
  }
  await checkAccessibility(page, 'contact picker');
  expect(await sheet.locator(testId('contact-picker-finish')).textContent()).toContain('Done');
  await sheet.locator(testId('contact-picker-finish')).click();
}

describe('chat management between clients', () => {
  const { shared, signedIn } = useSignedInClients();

  it('A creates a secure chat with B and C on the create screen; after A removes C, B reads what follows and C cannot', async () => {
    const ann = await signedIn(uniqueName('mann'), {}, { throughLogin: true });
    const ben = await signedIn(uniqueName('mben'), {}, { throughLogin: true });
    const cy = await signedIn(uniqueName('mcy'), {}, { throughLogin: true });
    await storeContacts(ann, [ben, cy]);

    await openScreen(ann, '/chats/chat/create?personal=true', 'CreateChat');
    const page = ann.page;
    expect(await page.locator(testId('create-submit')).evaluate((button) => (button as HTMLElement & { disabled: boolean }).disabled)).toBe(true);
    await page.locator(testId('create-secure')).click();
    await page.locator(testId('create-secure-explained')).waitFor();
    await page.locator(testId('create-add-participants')).click();
    await pick(page, [ben, cy]);
    await expect.poll(() => page.locator(`${testId('create-participants')} li`).count()).toBe(2);
    await page.locator(`${testId('create-name')} input`).fill('Night shift');
    await checkAccessibility(page, 'create chat');
    await page.locator(testId('create-submit')).click();
    await expect.poll(() => path(page), { timeout: 20_000 }).not.toBe('/chats/chat/create');
    expect(path(page)).toMatch(/^\/chats\/chat\/[^/]+$/);
    const chatId = decodeURIComponent(path(page).split('/').at(-1) ?? '');
    await page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
    await write(ann, 'Shift starts at ten');

    for (const member of [ben, cy]) {
      await openChat(member, chatId);
      await expect.poll(() => messageTexts(member.page), { timeout: 15_000 }).toContain('Shift starts at ten');
    }

    const members = async (id: string) => (await shared.devserver.request('GET', `/dev/chats/${id}/members`)) as Array<{ username: string; specific_key: string | null }>;
    const benKeyBefore = (await members(chatId)).find((row) => row.username === ben.username)?.specific_key;
    expect(benKeyBefore).toBeTruthy();

    // A removes C on the participants screen.
    await openScreen(ann, `/chats/chat/${chatId}/participants`, 'ChatParticipants');
    await page.locator(testId(`participant-${cy.username}`)).click();
    await page.locator(testId('participant-action-remove')).click();
    await expect.poll(() => page.locator(testId(`participant-${cy.username}`)).count(), { timeout: 15_000 }).toBe(0);
    expect(await page.locator(testId(`participant-${ben.username}`)).count()).toBe(1);
    await checkAccessibility(page, 'chat participants');

    await openChat(ann, chatId);
    await write(ann, 'Only for Ben now');
    await openChat(ben, chatId);
    await expect.poll(() => messageTexts(ben.page), { timeout: 15_000 }).toContain('Only for Ben now');

    // The chat key was replaced: B's wrapped key changed and C holds none. C's client is refused
    // the history by the service, and the stored contents are encrypted with the new key only.
    const after = await members(chatId);
    expect(after.map((row) => row.username).sort()).toEqual([ann.username, ben.username].sort());
    expect(after.find((row) => row.username === ben.username)?.specific_key).not.toBe(benKeyBefore);
    await expect(cy.control.call('messages.open', { chatId, reload: 'full' })).rejects.toThrow();
    const rows = (await shared.devserver.request('GET', `/dev/chats/${chatId}/messages`)) as Array<{ content: string }>;
    expect(rows.length).toBeGreaterThan(1);
    expect(rows.every((row) => Object.keys(JSON.parse(row.content) as object).join() === 'encrypt_data')).toBe(true);
  }, 240_000);

  it('A invites B from the participants screen; B accepts and reads the history', async () => {
    const ann = await signedIn(uniqueName('iann'));
    const ben = await signedIn(uniqueName('iben'));
    const dan = await signedIn(uniqueName('idan'));
    await storeContacts(ann, [ben, dan]);
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.create', { name: 'Book club', participants: [dan.username], isPublic: false, isSecure: false });
    await ann.control.call('messages.send', { chatId, text: 'Chapter three for Friday' });

    await openScreen(ann, `/chats/chat/${chatId}/participants`, 'ChatParticipants');
    const page = ann.page;
    await page.locator(testId(`participant-${dan.username}`)).waitFor({ timeout: 15_000 });
    await page.locator(testId('participants-add')).click();
    // Dan is a member already: the picker offers him nothing.
    await page.locator(`${testId('contact-picker')} [data-username="${dan.username}"]`).waitFor({ timeout: 10_000 });
    expect(await page.locator(testId(`contact-picker-add-${dan.username}`)).count()).toBe(0);
    await pick(page, [ben]);
    await page.locator(testId(`invitation-${ben.username}`)).waitFor({ timeout: 15_000 });
    expect(await page.locator(testId('participants-segment-invited')).textContent()).toContain('(1)');
    await checkAccessibility(page, 'chat invitations');

    // Accepting belongs to the in-app notifications, which do not exist yet: B's core is asked directly.
    const { invited } = await ann.control.call<{ invited: Array<{ inviteId: string | number; username: string }> }>('chatManagement.participants', { chatId, reload: 'full' });
    const invitation = invited.find((row) => row.username === ben.username);
    expect(invitation).toBeDefined();
    const accepted = await ben.control.call<{ chatId: string }>('chatManagement.acceptInvitation', { inviteId: invitation?.inviteId });
    expect(accepted.chatId).toBe(chatId);
    await openChat(ben, chatId);
    await expect.poll(() => messageTexts(ben.page), { timeout: 15_000 }).toContain('Chapter three for Friday');
  }, 120_000);

  it('the details, statistics, gallery and customization screens open and pass the accessibility check', async () => {
    const ann = await signedIn(uniqueName('dann'));
    const ben = await signedIn(uniqueName('dben'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.create', { name: 'Garden', description: 'Plots and seeds', participants: [ben.username], isPublic: false, isSecure: false });
    const page = ann.page;

    await openScreen(ann, `/chats/chat/${chatId}/details`, 'ChatDetails');
    await expect.poll(() => page.locator(testId('details-name')).textContent(), { timeout: 15_000 }).toBe('Garden');
    expect(await page.locator(testId('details-type')).textContent()).toBe('Private');
    await checkAccessibility(page, 'chat details');
    await page.locator(testId('details-menu')).click();
    await page.locator(testId('details-action-statistics')).waitFor({ timeout: 10_000 });
    await settled(page);
    await checkAccessibility(page, 'details menu');
    await page.locator(testId('details-action-statistics')).click();
    await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('ChatStatistics');
    await expect.poll(() => page.locator(testId('statistics-age')).textContent(), { timeout: 15_000 }).toContain('0/0/0');
    expect(await page.locator(testId('statistics-members-label')).textContent()).toBe('Participants:');
    await checkAccessibility(page, 'chat statistics');

    await openScreen(ann, `/chats/chat/${chatId}/gallery`, 'ChatGallery');
    await page.locator(testId('gallery-empty')).waitFor({ timeout: 15_000 });
    await checkAccessibility(page, 'chat gallery');

    await openScreen(ann, `/chats/chat/${chatId}/customization`, 'ChatCustomization');
    await page.locator(testId('chat-customization')).waitFor({ timeout: 15_000 });
    await page.locator(testId('customization-colour')).evaluate((input) => {
      (input as HTMLInputElement).value = '#204060';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.locator(testId('customization-apply')).click();
    await checkAccessibility(page, 'chat customization');
    await openChat(ann, chatId);
    await expect.poll(() => page.locator(testId('sub-chat')).evaluate((node) => getComputedStyle(node).backgroundColor)).toBe('rgb(32, 64, 96)');
  });
});
