// Chats between real clients: two (or three) cores and pages on one devserver, each signed in as
// its own user. Messages go through the real UI, core, service and channels.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import {
  controlPage,
  expectAccessible,
  openAppPage,
  startCore,
  startDevserver,
  useSignedInClients,
  launchBrowser,
  type SignedInClient,
} from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => new URL(page.url()).pathname;

interface StoredMessage {
  message_id: number;
  author: string;
  content: Record<string, unknown>;
}

/** A row of the devserver's message table: the content as the JSON text it stored. */
interface StoredRow {
  message_id: number;
  author: string;
  content: string;
}

/** A name no earlier test used, so each test has its own users on the file's devserver. */
let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

const rowOf = (page: Page, chatId: string) => page.locator(`${testId('chat-row')}[data-chat-id="${chatId}"]`);
const messageTexts = (page: Page) =>
  page.locator(`${testId('message-list')} ${testId('message-text')}`).evaluateAll((nodes) => nodes.map((node) => node.textContent?.trim() ?? ''));

async function openChat(client: SignedInClient, chatId: string): Promise<void> {
  await client.open(`/chats/chat/${chatId}`);
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('Chat');
  await client.page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
}

async function write(client: SignedInClient, text: string): Promise<void> {
  const editor = client.page.locator(testId('composer-editor'));
  await editor.click();
  await client.page.keyboard.type(text);
  await client.page.keyboard.press('Enter');
}

describe('chats between clients', () => {
  const { shared, signedIn } = useSignedInClients();

  it('a direct chat: B sees A live, with badge and counter, and A sees the read mark', async () => {
    const ann = await signedIn(uniqueName('ann'), { first_name: 'Ann', last_name: 'Lee' });
    const ben = await signedIn(uniqueName('ben'), { first_name: 'Ben', last_name: 'Ray' });
    await ben.open('/chats');
    await expect.poll(() => pageReady(ben.page), { timeout: 20_000 }).toBe('Chats');

    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    await openChat(ann, chatId);
    await write(ann, 'Hello Ben');
    await expect.poll(() => messageTexts(ann.page), { timeout: 10_000 }).toEqual(['Hello Ben']);
    // The composer is free again, emptied and focused.
    await expect.poll(() => ann.page.locator(testId('composer-editor')).textContent()).toBe('');

    // Ben's list shows the chat with its unread count, without a reload; his counters say so too.
    await expect.poll(() => rowOf(ben.page, chatId).locator(testId('chat-row-badge')).textContent(), { timeout: 15_000 }).toBe('1');
    await expect.poll(() => rowOf(ben.page, chatId).locator(testId('chat-row-preview')).textContent()).toBe('Hello Ben');
    const counters = (await ben.stored('stored_account_counters')) as { each_chat?: Record<string, { messages?: number }> };
    expect(counters.each_chat?.[chatId]?.messages).toBe(1);

    // Ben opens it; a new message from Ann arrives live in the open conversation.
    await rowOf(ben.page, chatId).locator(testId('chat-row-open')).click();
    await expect.poll(() => path(ben.page), { timeout: 10_000 }).toBe(`/chats/chat/${chatId}`);
    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toEqual(['Hello Ben']);
    await write(ann, 'Are you there?');
    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toEqual(['Hello Ben', 'Are you there?']);

    // Ann's list shows both messages read.
    await ann.open('/chats');
    await expect.poll(() => rowOf(ann.page, chatId).locator(testId('read-mark-read')).count(), { timeout: 20_000 }).toBe(1);
  });

  it('a secure chat: the service stores only encrypted contents, B reads them, a non-member reads nothing', async () => {
    // Signed in as a new device would be: each account's key pair is made and its public key uploaded.
    const ann = await signedIn(uniqueName('sann'), {}, { throughLogin: true });
    const ben = await signedIn(uniqueName('sben'), {}, { throughLogin: true });
    const eve = await signedIn(uniqueName('seve'), {}, { throughLogin: true });
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.create', {
      name: 'Secret plans',
      participants: [ben.username],
      isPublic: false,
      isSecure: true,
    });
    await openChat(ann, chatId);
    await write(ann, 'The cake is in the fridge');
    await expect.poll(() => messageTexts(ann.page), { timeout: 10_000 }).toEqual(['The cake is in the fridge']);

    const rows = (await shared.devserver.request('GET', `/dev/chats/${chatId}/messages`)) as StoredRow[];
    expect(rows.length).toBeGreaterThan(0);
    for (const row of rows) {
      expect(Object.keys(JSON.parse(row.content) as object)).toEqual(['encrypt_data']);
      expect(row.content).not.toContain('cake');
    }

    await openChat(ben, chatId);
    await expect.poll(() => messageTexts(ben.page), { timeout: 10_000 }).toContain('The cake is in the fridge');
    await write(ben, 'Thanks!');
    await expect.poll(() => messageTexts(ann.page), { timeout: 10_000 }).toContain('Thanks!');

    // Eve is not a member: the service gives her nothing, and her core has nothing to decrypt with.
    await expect(eve.control.call('messages.open', { chatId, reload: 'full' })).rejects.toThrow();
    await eve.open('/chats');
    await expect.poll(() => pageReady(eve.page), { timeout: 20_000 }).toBe('Chats');
    expect(await rowOf(eve.page, chatId).count()).toBe(0);
  });

  it('hostile texts from a peer render inert in the list and the conversation', async () => {
    const ann = await signedIn(uniqueName('hann'));
    const ben = await signedIn(uniqueName('hben'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    const hostile =
      '<img src="x" onerror="window.__pwned=1"><script>window.__pwned=2</script>' +
      '<a href="javascript:window.__pwned=3" data-testid="hostile-link">tap me</a> <b onmouseover="window.__pwned=4">bold</b>';
    await ben.control.call('messages.send', { chatId, text: hostile });

    await ann.open('/chats');
    await expect.poll(() => rowOf(ann.page, chatId).count(), { timeout: 20_000 }).toBe(1);
    await openChat(ann, chatId);
    const bubble = ann.page.locator(`${testId('message-list')} ${testId('message-text')}`).first();
    await bubble.waitFor({ timeout: 10_000 });
    await bubble.hover();
    const link = bubble.locator('a');
    if ((await link.count()) > 0) {
      expect((await link.first().getAttribute('href')) ?? '').not.toMatch(/^javascript:/i);
      await link.first().click({ noWaitAfter: true }).catch(() => undefined);
    }
    const inBubble = await bubble.evaluate((node) => ({
      scripts: node.querySelectorAll('script').length,
      handlers: [...node.querySelectorAll('*')].flatMap((element) => element.getAttributeNames().filter((name) => name.startsWith('on'))),
      bold: node.querySelector('b, strong')?.textContent ?? null,
    }));
    expect(inBubble).toEqual({ scripts: 0, handlers: [], bold: 'bold' });
    await ann.page.waitForTimeout(300);
    expect(await ann.page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  });

  it('frames about another chat leave the open conversation alone', async () => {
    const ann = await signedIn(uniqueName('fann'));
    const ben = await signedIn(uniqueName('fben'));
    const direct = (await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username })).chatId;
    const other = (
      await ann.control.call<{ chatId: string }>('chats.create', {
        name: 'Other chat',
        participants: [ben.username],
        isPublic: false,
        isSecure: false,
      })
    ).chatId;
    await ben.control.call('messages.send', { chatId: direct, text: 'In the open chat' });
    await openChat(ann, direct);
    await expect.poll(() => messageTexts(ann.page), { timeout: 10_000 }).toEqual(['In the open chat']);

    await ben.control.call('messages.send', { chatId: other, text: 'Somewhere else' });
    const deletedOther = { chat: Number(other), content: { action: 'deleted chat' } };
    await shared.devserver.request('POST', '/dev/channels/send', { channel: 'messages', username: ann.username, frame: deletedOther });
    await ann.page.waitForTimeout(1_500);
    expect(path(ann.page)).toBe(`/chats/chat/${direct}`);
    expect(await messageTexts(ann.page)).toEqual(['In the open chat']);

    // The same frame naming the open chat closes it.
    const deletedOpen = { chat: Number(direct), content: { action: 'deleted chat' } };
    await shared.devserver.request('POST', '/dev/channels/send', { channel: 'messages', username: ann.username, frame: deletedOpen });
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/chats');
  });

  it('the stored list shows before a slow fetch ends, newest chat first', async () => {
    const ann = await signedIn(uniqueName('lann'));
    const ben = await signedIn(uniqueName('lben'));
    const first = (await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username })).chatId;
    const second = (
      await ann.control.call<{ chatId: string }>('chats.create', { name: 'Later chat', participants: [ben.username], isPublic: false, isSecure: false })
    ).chatId;
    await ben.control.call('messages.send', { chatId: first, text: 'older' });
    await ben.control.call('messages.send', { chatId: second, text: 'newer' });
    await ann.control.call('chats.list', { reload: 'full' }); // stores the lists

    const rowIds = () =>
      ann.page.locator(`${testId('sub-chats')} ${testId('chat-row')}`).evaluateAll((rows) => rows.map((row) => row.getAttribute('data-chat-id')));
    await shared.devserver.request('POST', '/dev/faults', { path: '/api-general/chats/v1/private/', delay_ms: 6_000, count: 5 });
    try {
      const started = Date.now();
      await ann.open('/chats');
      await expect.poll(async () => (await rowIds()).filter((id) => id === first || id === second), { timeout: 4_000 }).toEqual([second, first]);
      expect(Date.now() - started).toBeLessThan(6_000);
    } finally {
      await shared.devserver.request('DELETE', '/dev/faults');
    }
  });
});

describe('the outbox', () => {
  it('messages written while the service is down arrive once, in order, after both restart', async () => {
    const serviceDir = mkdtempSync(join(tmpdir(), 'corvexa-e2e-service-'));
    const clientDir = mkdtempSync(join(tmpdir(), 'corvexa-e2e-client-'));
    const browser = await launchBrowser();
    let devserver = await startDevserver({ dataDir: serviceDir });
    const port = devserver.port;
    const stops: Array<() => Promise<void>> = [() => devserver.stop()];
    try {
      const ann = (await devserver.request('POST', '/dev/accounts', { username: 'outbox_ann', email: 'outbox_ann@example.com' })) as {
        access: string;
        refresh: string;
      };
      const ben = (await devserver.request('POST', '/dev/accounts', { username: 'outbox_ben' })) as { access: string };
      const created = (await devserver.request('POST', '/api-general/chats/v1/chat/create/direct/', { participant: 'outbox_ben' }, ann.access)) as {
        chat_id: string | number;
      };
      const chatId = String(created.chat_id);

      let core = await startCore({ apiPort: port, testHooks: true, dataDir: clientDir });
      stops.push(() => core.stop());
      let control = await controlPage(browser, core);
      await control.call('store.applyFirstRunDefaults');
      for (const [key, value] of Object.entries({
        stored_account_access_token: ann.access,
        stored_account_refresh_token: ann.refresh,
        stored_account_username: 'outbox_ann',
        stored_account_profile: { username: 'outbox_ann' },
      })) {
        await control.call('dev.storeSet', { record: 'storedAccount', key, value });
      }
      let page = await openAppPage(browser);
      await page.goto(core.appUrl(`/chats/chat/${chatId}`));
      await page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });

      await devserver.stop();
      for (const text of ['first while offline', 'second while offline']) {
        // The caret goes after what is still there (the click may land inside an unsent text).
        await page.locator(testId('composer-editor')).click();
        await page.keyboard.press('End');
        await page.keyboard.type(text);
        await page.keyboard.press('Enter');
      }
      await expect
        .poll(() => page.locator(`${testId('message-sending')}, ${testId('message-failed')}`).count(), { timeout: 30_000 })
        .toBe(2);
      await expectAccessible(page);
      await page.close();
      await control.close();
      await core.stop();

      devserver = await startDevserver({ port, dataDir: serviceDir });
      core = await startCore({ apiPort: port, testHooks: true, dataDir: clientDir });
      control = await controlPage(browser, core);
      page = await openAppPage(browser);
      stops.push(async () => {
        await page.close();
        await control.close();
      });
      await page.goto(core.appUrl(`/chats/chat/${chatId}`));

      const texts = async () => {
        const history = (await devserver.request('GET', `/api-general/messages/v1/${chatId}/all/`, undefined, ben.access)) as {
          data: StoredMessage[];
        };
        return history.data.map((message) => String(message.content.text ?? ''));
      };
      await expect.poll(texts, { timeout: 60_000 }).toEqual(['first while offline', 'second while offline']);
      await expect.poll(() => page.locator(`${testId('message-sending')}, ${testId('message-failed')}`).count(), { timeout: 20_000 }).toBe(0);
      await page.waitForTimeout(2_000);
      expect(await texts()).toEqual(['first while offline', 'second while offline']);
      await expectAccessible(page);
    } finally {
      for (const stop of stops.reverse()) {
        await stop().catch(() => undefined);
      }
      await browser.close();
      rmSync(serviceDir, { recursive: true, force: true });
      rmSync(clientDir, { recursive: true, force: true });
    }
  }, 180_000);
});
