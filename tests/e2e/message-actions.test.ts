// The actions on a message between real clients: editing with its history, deleting, reactions,
// forwarding, quoting and replying, and a secure chat's message that is not forwarded into a plain
// chat. Everything goes through the real UI, core, service and channels.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const messageTexts = (page: Page) =>
  page.locator(`${testId('message-list')} ${testId('message-text')}`).evaluateAll((nodes) => nodes.map((node) => node.textContent?.trim() ?? ''));
// Ionic keeps earlier pages mounted: only the shown page's bubbles count.
// The bubble whose own text is `text` (a quote of it elsewhere does not count).
const bubble = (page: Page, text: string) =>
  page.locator(`${testId('message')}:visible`).filter({ has: page.locator(testId('message-text')).filter({ hasText: new RegExp(`^\\s*${text}\\s*$`) }) });

interface StoredRow {
  message_id: number;
  author: string;
  content: string;
}

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}

async function openChat(client: SignedInClient, chatId: string): Promise<void> {
  await client.open(`/chats/chat/${chatId}`);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('Chat');
  await client.page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
}

async function write(client: SignedInClient, text: string): Promise<void> {
  await client.page.locator(testId('composer-editor')).click();
  await client.page.keyboard.type(text);
  await client.page.keyboard.press('Enter');
  await expect.poll(() => messageTexts(client.page), { timeout: 10_000 }).toContain(text);
}

/** Opens the menu of the message showing `text` and chooses `action`. */
async function act(client: SignedInClient, text: string, action: string, check = ''): Promise<void> {
  await bubble(client.page, text).locator(testId('message-menu')).click();
  const entry = client.page.locator(testId(`message-action-${action}`));
  await entry.waitFor({ timeout: 10_000 });
  if (check !== '') {
    await checkAccessibility(client.page, check);
  }
  await entry.click();
}

describe('message actions between clients', () => {
  const { shared, signedIn } = useSignedInClients();

  it('A edits and B sees "Edited" and the history; A deletes and it goes for B; B reacts and A sees it', async () => {
    const ann = await signedIn(uniqueName('ann'), { first_name: 'Ann', last_name: 'Lee' });
    const ben = await signedIn(uniqueName('ben'), { first_name: 'Ben', last_name: 'Ray' });
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    await openChat(ann, chatId);
    await write(ann, 'First draft');
    await write(ann, 'Delete me');
    await openChat(ben, chatId);
    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toEqual(['First draft', 'Delete me']);

    // Edit: the menu (checked for accessibility and kept as a screenshot), the composer's mode.
    await bubble(ann.page, 'First draft').locator(testId('message-menu')).click();
    await ann.page.locator(testId('message-action-edit')).waitFor({ timeout: 10_000 });
    await checkAccessibility(ann.page, 'message menu');
    await ann.page.screenshot({ path: screenshotPath('message-menu') });
    await ann.page.locator(testId('message-action-edit')).click();
    await ann.page.locator(testId('composer-mode')).waitFor({ timeout: 10_000 });
    await expect.poll(() => ann.page.locator(testId('composer-editor')).textContent()).toBe('First draft');
    await ann.page.locator(testId('composer-editor')).click();
    await ann.page.keyboard.press('Control+A');
    await ann.page.keyboard.type('Final text');
    await ann.page.keyboard.press('Enter');
    await expect.poll(() => ann.page.locator(testId('composer-mode')).count(), { timeout: 10_000 }).toBe(0);

    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toEqual(['Final text', 'Delete me']);
    const edited = bubble(ben.page, 'Final text').locator(testId('message-edited'));
    await edited.waitFor({ timeout: 10_000 });
    await edited.click();
    const history = ben.page.locator(`${testId('history-sheet')} ${testId('history-text')}`);
    await expect.poll(() => history.allTextContents(), { timeout: 10_000 }).toEqual(['First draft']);
    await checkAccessibility(ben.page, 'message history');
    await ben.page.locator(testId('history-sheet-close')).click();
    await expect.poll(() => ben.page.locator(testId('history-sheet')).isVisible(), { timeout: 10_000 }).toBe(false);

    // Delete, after the question.
    await act(ann, 'Delete me', 'delete');
    await ann.page.locator('ion-alert button', { hasText: 'Confirm' }).click();
    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toEqual(['Final text']);
    await expect.poll(() => ben.page.locator(testId('message-deleted')).count()).toBe(1);

    // Ben reacts from the catalogue; Ann sees it, Ben may take it back.
    await act(ben, 'Final text', 'reactions');
    await ben.page.locator(testId('reaction-10')).click();
    await expect.poll(() => bubble(ann.page, 'Final text').locator(testId('message-reaction-10')).textContent(), { timeout: 10_000 }).toContain('1');
    await bubble(ben.page, 'Final text').locator(testId('message-reaction-10')).click();
    await expect.poll(() => bubble(ann.page, 'Final text').locator(testId('message-reaction-10')).count(), { timeout: 10_000 }).toBe(0);
  });

  it('A forwards into another chat; B quotes and replies', async () => {
    const ann = await signedIn(uniqueName('ann'), { first_name: 'Ann', last_name: 'Lee' });
    const ben = await signedIn(uniqueName('ben'), { first_name: 'Ben', last_name: 'Ray' });
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    const other = await ann.control.call<{ chatId: string }>('chats.create', {
      name: 'Other plans',
      participants: [ben.username],
      isPublic: false,
      isSecure: false,
    });
    await openChat(ann, chatId);
    await write(ann, 'Meet at noon');

    await act(ann, 'Meet at noon', 'forward');
    await ann.page.locator(testId(`forward-to-${other.chatId}`)).click();
    await expect.poll(() => ann.page.locator(testId('forward-sheet')).isVisible(), { timeout: 10_000 }).toBe(false);
    await openChat(ben, other.chatId);
    const forwarded = ben.page.locator(testId('message-forward'));
    await forwarded.waitFor({ timeout: 10_000 });
    expect(await forwarded.textContent()).toContain('Meet at noon');
    expect(await forwarded.textContent()).toContain(`@${ann.username}`);

    await openChat(ben, chatId);
    await act(ben, 'Meet at noon', 'quote');
    await expect.poll(() => ben.page.locator(testId('composer-quote')).textContent(), { timeout: 10_000 }).toBe('Meet at noon');
    await write(ben, 'Agreed');
    await expect.poll(() => ben.page.locator(testId('composer-mode')).count()).toBe(0);
    const quoted = bubble(ann.page, 'Agreed').locator(testId('message-quote'));
    await quoted.waitFor({ timeout: 10_000 });
    expect(await quoted.textContent()).toContain('Meet at noon');

    // A reply replaces what was typed.
    await ben.page.locator(testId('composer-editor')).click();
    await ben.page.keyboard.type('draft');
    await act(ben, 'Meet at noon', 'reply');
    await expect.poll(async () => (await ben.page.locator(testId('composer-editor')).textContent())?.trim()).toBe(`@${ann.username},`);
  });

  it('a secure chat\'s message forwarded into a plain chat is refused, and nothing readable arrives there', async () => {
    const ann = await signedIn(uniqueName('sann'), {}, { throughLogin: true });
    const ben = await signedIn(uniqueName('sben'), {}, { throughLogin: true });
    const secret = await ann.control.call<{ chatId: string }>('chats.create', {
      name: 'Secret plans',
      participants: [ben.username],
      isPublic: false,
      isSecure: true,
    });
    const plain = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    await openChat(ann, secret.chatId);
    await write(ann, 'The cake is in the fridge');

    await act(ann, 'The cake is in the fridge', 'forward');
    await ann.page.locator(testId(`forward-to-${plain.chatId}`)).click();
    const refused = ann.page.locator(testId('forward-refused'));
    await expect.poll(() => refused.textContent(), { timeout: 10_000 }).toContain('not sent');
    await checkAccessibility(ann.page, 'forward refused');
    const rows = (await shared.devserver.request('GET', `/dev/chats/${plain.chatId}/messages`)) as StoredRow[];
    expect(rows.map((row) => row.content).join('')).not.toContain('cake');
  });
});
