// The content check between real clients: an abusive text cannot be sent, by Enter or by the
// button, until it is changed; a clean text then goes. The check runs in the core with the model
// the client ships.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const messageTexts = (page: Page) =>
  page.locator(`${testId('message-list')} ${testId('message-text')}`).evaluateAll((nodes) => nodes.map((node) => node.textContent?.trim() ?? ''));
const sendDisabled = (page: Page) => page.locator(testId('composer-send')).evaluate((button) => (button as HTMLElement & { disabled: boolean }).disabled);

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

describe('the content check in the composer', () => {
  const { signedIn } = useSignedInClients();

  it('an abusive text is not sent by Enter or the button; changed to a clean one, it is', async () => {
    const ann = await signedIn(uniqueName('ann'), { first_name: 'Ann', last_name: 'Lee' });
    const ben = await signedIn(uniqueName('ben'), { first_name: 'Ben', last_name: 'Ray' });
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    await openChat(ann, chatId);
    const { page } = ann;
    const editor = page.locator(testId('composer-editor'));
    const notice = page.locator(testId('composer-denied'));

    await editor.click();
    await page.keyboard.type('Ты мудило');
    await page.keyboard.press('Enter');
    await expect.poll(() => notice.textContent(), { timeout: 10_000 }).toContain('cannot be sent');
    expect(await sendDisabled(page)).toBe(true);
    expect(await editor.getAttribute('aria-invalid')).toBe('true');
    await page.screenshot({ path: screenshotPath('content-check-denied') });

    await page.keyboard.press('Enter');
    await page.locator(testId('composer-send')).click({ force: true });
    await page.waitForTimeout(500);
    expect(await messageTexts(page)).toEqual([]);
    expect(await editor.textContent()).toBe('Ты мудило');

    // Editing it back to a clean text makes it sendable again.
    await editor.click();
    await page.keyboard.press('End');
    for (let i = 0; i < 'мудило'.length; i += 1) {
      await page.keyboard.press('Backspace');
    }
    await page.keyboard.type('молодец');
    await expect.poll(() => sendDisabled(page)).toBe(false);
    expect(await notice.textContent()).toBe('');
    await page.locator(testId('composer-send')).click();
    await expect.poll(() => messageTexts(page), { timeout: 10_000 }).toEqual(['Ты молодец']);

    // Enter sends a clean text too.
    await editor.click();
    await page.keyboard.type('Guten Morgen');
    await page.keyboard.press('Enter');
    await expect.poll(() => messageTexts(page), { timeout: 10_000 }).toEqual(['Ты молодец', 'Guten Morgen']);
  });
});
