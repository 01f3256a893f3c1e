// Polls between real clients: a poll created on the chat screen by the chat's creator is voted by
// another member, and both see the same results; a secure chat's poll needs the creator's
// confirmation that it is not encrypted.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
/** Waits until no animation runs (a sheet or alert has finished opening). */
const settled = (page: Page) => page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

interface StoredRow {
  message_id: number;
  author: string;
  content: string;
}

async function openChat(client: SignedInClient, chatId: string): Promise<void> {
  await client.open(`/chats/chat/${chatId}`);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('Chat');
  await client.page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
}

/** Opens "Create a poll" from the chat menu and fills it in; "Done" is pressed by the caller. */
async function fillPoll(client: SignedInClient, question: string, options: string[]): Promise<void> {
  const page = client.page;
  await page.locator(testId('chat-menu')).click();
  await page.locator(testId('chat-action-createPoll')).click();
  const sheet = page.locator(testId('poll-create-sheet'));
  await sheet.locator(testId('poll-create-question')).waitFor({ timeout: 10_000 });
  await expect.poll(() => sheet.locator(testId('poll-create-done')).textContent()).toContain('Close');
  await sheet.locator(testId('poll-create-question')).fill(question);
  for (const option of options) {
    await sheet.locator(testId('poll-create-option')).fill(option);
    await sheet.locator(testId('poll-create-add')).click();
  }
  await expect.poll(() => sheet.locator(testId('poll-create-done')).textContent()).toContain('Done');
  await sheet.and(page.locator('[data-presented="true"]')).waitFor();
  await settled(page);
  await checkAccessibility(page, 'poll creation sheet');
}

/** The bars a page shows for the poll: "name: count" per option. */
const shownResults = (page: Page) =>
  page.locator(testId('poll-result')).evaluateAll((items) =>
    items.map((item) => `${item.querySelector('.poll-bar__name')?.textContent ?? ''}: ${item.querySelector('[data-testid="poll-count"]')?.textContent ?? ''}`),
  );

async function vote(client: SignedInClient, option: number): Promise<void> {
  const poll = client.page.locator(testId('poll'));
  await poll.locator(testId('poll-option')).nth(option).click();
  await poll.locator(testId('poll-vote')).click();
  await poll.locator(testId('poll-results')).waitFor({ timeout: 15_000 });
}

describe('polls between clients', () => {
  const { shared, signedIn } = useSignedInClients();

  it('a poll created by A is voted by B and both see the same results', async () => {
    const ann = await signedIn(uniqueName('pann'));
    const ben = await signedIn(uniqueName('pben'));
    const cy = await signedIn(uniqueName('pcy'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.create', {
      name: 'Climbing',
      participants: [ben.username, cy.username],
      isPublic: false,
      isSecure: false,
    });
    await openChat(ann, chatId);
    await fillPoll(ann, 'Which wall?', ['North wall', 'Quarry']);
    await ann.page.locator(testId('poll-create-done')).click();
    await ann.page.locator(testId('poll-question')).waitFor({ timeout: 15_000 });
    expect(await ann.page.locator(testId('poll-question')).textContent()).toBe('Which wall?');

    await openChat(ben, chatId);
    await ben.page.locator(testId('poll')).waitFor({ timeout: 15_000 });
    // Nothing chosen: no vote. Choosing the chosen option again clears the choice.
    const benVote = ben.page.locator(testId('poll-vote'));
    expect(await benVote.isDisabled()).toBe(true);
    await ben.page.locator(testId('poll-option')).nth(1).click();
    expect(await benVote.isDisabled()).toBe(false);
    await ben.page.locator(testId('poll-option')).nth(1).click();
    expect(await benVote.isDisabled()).toBe(true);
    await ben.page.locator(testId('poll-option')).nth(0).click();
    await ben.page.screenshot({ path: screenshotPath('poll-voting') });

    await vote(ben, 1);
    await expect.poll(() => shownResults(ben.page)).toEqual(['North wall: Votes: 0', 'Quarry: Votes: 1']);
    await ben.page.screenshot({ path: screenshotPath('poll-results') });

    // Ann has not voted: she still sees the options; once she votes, the same results as Ben.
    expect(await ann.page.locator(testId('poll-results')).count()).toBe(0);
    await vote(ann, 0);
    const expected = ['North wall: Votes: 1', 'Quarry: Votes: 1'];
    await expect.poll(() => shownResults(ann.page), { timeout: 15_000 }).toEqual(expected);
    await expect.poll(() => shownResults(ben.page), { timeout: 15_000 }).toEqual(expected);

    // The results sheet names the voters.
    await ann.page.locator(testId('poll-actions')).click();
    await ann.page.locator(testId('poll-action-viewResults')).click();
    await expect.poll(() => ann.page.locator(testId('poll-voter')).count(), { timeout: 10_000 }).toBe(2);
    await ann.page.locator(`${testId('poll-results-sheet')}[data-presented="true"]`).waitFor();
    await settled(ann.page);
    await checkAccessibility(ann.page, 'poll results sheet');
    await ann.page.screenshot({ path: screenshotPath('poll-results-sheet') });
    await ann.page.locator(testId('poll-results-close')).click();
  });

  it('a poll in a secure chat is created only after the creator accepts that it is not encrypted', async () => {
    const ann = await signedIn(uniqueName('sann'), {}, { throughLogin: true });
    const ben = await signedIn(uniqueName('sben'), {}, { throughLogin: true });
    const cy = await signedIn(uniqueName('scy'), {}, { throughLogin: true });
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.create', {
      name: 'Secret plans',
      participants: [ben.username, cy.username],
      isPublic: false,
      isSecure: true,
    });
    await openChat(ann, chatId);
    const page = ann.page;

    // Declined: nothing is created.
    await fillPoll(ann, 'Cake or pie?', ['Cake', 'Pie']);
    await page.locator(testId('poll-create-done')).click();
    const alert = page.locator('ion-alert');
    await alert.waitFor({ timeout: 10_000 });
    expect(await alert.textContent()).toContain('This chat is encrypted, but a poll is not');
    await settled(page);
    await checkAccessibility(page, 'poll not encrypted alert');
    await alert.locator('button', { hasText: 'Cancel' }).click();
    await alert.waitFor({ state: 'detached', timeout: 10_000 });
    expect(await ann.control.call('polls.list', { chatId, reload: true })).toEqual([]);

    // Accepted: the poll and its message exist, and the member reads it.
    await page.locator(testId('poll-create-done')).click();
    await alert.waitFor({ timeout: 10_000 });
    await alert.locator('button', { hasText: 'Create unencrypted' }).click();
    await page.locator(testId('poll-question')).waitFor({ timeout: 15_000 });
    const rows = (await shared.devserver.request('GET', `/dev/chats/${chatId}/messages`)) as StoredRow[];
    expect(rows.some((row) => (JSON.parse(row.content) as { poll?: unknown }).poll !== undefined)).toBe(true);

    await openChat(ben, chatId);
    await ben.page.locator(testId('poll-question')).waitFor({ timeout: 15_000 });
    expect(await ben.page.locator(testId('poll-question')).textContent()).toBe('Cake or pie?');
  });
});

function screenshotPath(name: string): string {
  return `${process.env.CORVEXA_SCREENSHOT_DIR ?? '/tmp'}/corvexa-${name}.png`;
}
