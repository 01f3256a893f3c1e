// Benchmark: a conversation of 10,000 messages, plain and secure, in the real UI and core.
//  - opening it: the core's load (history fetch, decryption, views) alone, and the page from the
//    route change to the first painted bubble; the baseline is a chat of one message;
//  - scrolling it: frame intervals while the list scrolls, and the most elements the document
//    held meanwhile; the baseline is the same page's frame intervals while idle;
//  - sending: from B's send call to the bubble shown on A's open conversation, p50 and p99 over
//    200 messages; the baseline is B's own send call (request to answer);
//  - the page's JavaScript heap and element count with that chat open, next to the one-message chat.
// Figures are printed; nothing about speed is asserted.
//
//   cd tests/e2e && npx vitest run --config vitest.bench.config.ts chat.bench.ts
import { webcrypto } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import { controlPage, launchBrowser, signInWithCode, startCore, startDevserver, type ControlPage, type RunningCore, type RunningDevserver } from './support';

const MESSAGES = 10_000;
const ROUNDS = 3;
const SENDS = 200;
const WARM_UP = 10;

const { subtle } = webcrypto;
const rsa = { name: 'RSA-OAEP', hash: 'SHA-256' };
const testId = (id: string) => `[data-testid="${id}"]`;
const now = () => performance.timeOrigin + performance.now();

interface Client {
  username: string;
  access: string;
  core: RunningCore;
  control: ControlPage;
  page: Page;
}

function percentile(values: number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(fraction * sorted.length) - 1))]!;
}
const median = (values: number[]) => percentile(values, 0.5);
const fixed = (value: number) => Number(value.toFixed(2));

async function fingerprint(jwk: JsonWebKey): Promise<string> {
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(`${jwk.n}:${jwk.e}`));
  return Buffer.from(digest).toString('hex');
}

async function encrypt(chatKey: Uint8Array, content: unknown): Promise<string> {
  const key = await subtle.importKey('raw', chatKey, 'AES-CBC', false, ['encrypt']);
  const iv = webcrypto.getRandomValues(new Uint8Array(16));
  const ciphertext = await subtle.encrypt({ name: 'AES-CBC', iv }, key, new TextEncoder().encode(JSON.stringify(content)));
  return Buffer.from(iv).toString('hex') + Buffer.from(ciphertext).toString('base64');
}

describe('a conversation of 10,000 messages', () => {
  let devserver: RunningDevserver;
  let browser: Browser;
  let viewer: Client;
  let sender: Client;
  const chats = { small: '', plain: '', secure: '', live: '' };

  async function client(username: string): Promise<Client> {
    const account = (await devserver.request('POST', '/dev/accounts', { username, email: `${username}@example.com` })) as {
      access: string;
      refresh: string;
    };
    await devserver.request('DELETE', '/api-general/auth/v1/logout/', undefined, account.access);
    const core = await startCore({ apiPort: devserver.port, testHooks: true });
    const control = await controlPage(browser, core);
    await control.call('store.applyFirstRunDefaults');
    const page = await browser.newPage({ viewport: { width: 415, height: 900 } });
    // Signed in on the sign-in screen: the session start makes the key pair and uploads its public key.
    await signInWithCode(devserver, page, core, `${username}@example.com`);
    const access = (await control.call<{ value: string }>('dev.storeGet', { record: 'storedAccount', key: 'stored_account_access_token' })).value;
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    return { username, access, core, control, page };
  }

  /** Key maps of both members for a new chat key, from their public keys on the service. */
  async function keyMaps(chatKey: Uint8Array): Promise<Record<string, Record<string, string>>> {
    const users = (await devserver.request(
      'POST',
      '/api-general/key/v1/public/list/users/',
      { users_list: [viewer.username, sender.username] },
      viewer.access,
    )) as Record<string, string[]>;
    const maps: Record<string, Record<string, string>> = {};
    for (const [username, keys] of Object.entries(users)) {
      maps[username] = {};
      for (const text of keys) {
        const jwk = JSON.parse(text) as JsonWebKey;
        const publicKey = await subtle.importKey('jwk', { ...jwk, alg: 'RSA-OAEP-256', key_ops: ['encrypt'] }, rsa, false, ['encrypt']);
        maps[username]![await fingerprint(jwk)] = Buffer.from(await subtle.encrypt(rsa, publicKey, chatKey)).toString('base64');
      }
    }
    return maps;
  }

  beforeAll(async () => {
    devserver = await startDevserver();
    browser = await launchBrowser();
    viewer = await client('bench_viewer');
    sender = await client('bench_sender');
    const bulk = async (body: object) =>
      ((await devserver.request('POST', '/dev/chats/bulk', { owner: viewer.username, peer: sender.username, ...body })) as { chat_id: string }).chat_id;
    const texts = Array.from({ length: 50 }, (_, i) => ({ text: `Message ${i + 1}: <b>some</b> text with a link https://example.com/${i} and more words to wrap` }));
    chats.small = await bulk({ count: 1 });
    chats.plain = await bulk({ count: MESSAGES, contents: texts });
    const chatKey = webcrypto.getRandomValues(new Uint8Array(32));
    const encrypted = [];
    for (const content of texts) {
      encrypted.push({ encrypt_data: await encrypt(chatKey, content) });
    }
    chats.secure = await bulk({ count: MESSAGES, secure: true, contents: encrypted, participants_keys: await keyMaps(chatKey) });
    chats.live = (await viewer.control.call<{ chatId: string }>('chats.createDirect', { username: sender.username })).chatId;
  }, 600_000);

  afterAll(async () => {
    for (const each of [viewer, sender]) {
      await each?.page.close();
      await each?.control.close();
      await each?.core.stop();
    }
    await browser?.close();
    await devserver?.stop();
  });

  /** From the route change to the first painted bubble, in the page's clock. */
  async function openInPage(chatId: string): Promise<number> {
    const page = viewer.page;
    await page.goto(viewer.core.appUrl('/chats'));
    await page.locator(`${testId('chat-row')}[data-chat-id="${chatId}"]`).first().waitFor({ timeout: 30_000 });
    return page.evaluate(
      async ({ chatId, selector }) => {
        const row = document.querySelector<HTMLElement>(`[data-testid="chat-row"][data-chat-id="${chatId}"] [data-testid="chat-row-open"]`);
        const started = performance.now();
        row!.click();
        await new Promise<void>((done) => {
          const check = () => (document.querySelector(`.ion-page:not(.ion-page-hidden) ${selector}`) ? done() : requestAnimationFrame(check));
          check();
        });
        await new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));
        return performance.now() - started;
      },
      { chatId, selector: '[data-testid="message"]' },
    );
  }

  /**
   * The core's open alone: from the request leaving a bridge connection of its own to the whole
   * answer parsed, timed in that page so that the answer is not carried back to the test.
   */
  async function coreOpen(chatId: string): Promise<number> {
    const took = await viewer.control.page.evaluate(
      async ({ chatId, secret }) => {
        const socket = new WebSocket(`ws://${location.host}/bridge?secret=${secret}`);
        await new Promise((opened) => socket.addEventListener('open', opened));
        const call = (id: number, method: string, params: object) =>
          new Promise<number>((answered) => {
            const started = performance.now();
            socket.addEventListener('message', function onMessage(event) {
              const message = JSON.parse(String(event.data)) as { id?: number; error?: unknown };
              if (message.id === id) {
                socket.removeEventListener('message', onMessage);
                answered(message.error ? -1 : performance.now() - started);
              }
            });
            socket.send(JSON.stringify({ jsonrpc: '2.0', id, method, params }));
          });
        const opened = await call(1, 'messages.open', { chatId, reload: 'full' });
        await call(2, 'messages.close', { chatId });
        socket.close();
        return opened;
      },
      { chatId, secret: viewer.core.secret },
    );
    expect(took).toBeGreaterThan(0);
    return took;
  }

  it('prints the opening, scrolling, sending and memory figures', async () => {
    const open: Record<'small' | 'plain' | 'secure', { core: number[]; page: number[] }> = {
      small: { core: [], page: [] },
      plain: { core: [], page: [] },
      secure: { core: [], page: [] },
    };
    for (let round = 0; round < ROUNDS; round++) {
      for (const kind of ['small', 'plain', 'secure'] as const) {
        open[kind].core.push(await coreOpen(chats[kind]));
        open[kind].page.push(await openInPage(chats[kind]));
      }
    }
    const base = { core: median(open.small.core), page: median(open.small.page) };
    const opening = Object.fromEntries(
      (['small', 'plain', 'secure'] as const).map((kind) => [
        kind,
        {
          core_ms: fixed(median(open[kind].core)),
          core_ratio: fixed(median(open[kind].core) / base.core),
          page_ms: fixed(median(open[kind].page)),
          page_ratio: fixed(median(open[kind].page) / base.page),
        },
      ]),
    );
    console.log(`open a chat (median of ${ROUNDS}; baseline: a chat of one message): ${JSON.stringify(opening)}`);

    // Memory with each chat open (after the page settled).
    const memory: Record<string, { heap_mib: number; elements: number }> = {};
    for (const kind of ['small', 'plain', 'secure'] as const) {
      await openInPage(chats[kind]);
      await viewer.page.waitForTimeout(1_000);
      const session = await viewer.page.context().newCDPSession(viewer.page);
      await session.send('HeapProfiler.collectGarbage');
      await session.send('Performance.enable');
      const metrics = (await session.send('Performance.getMetrics')).metrics;
      await session.detach();
      const heap = metrics.find((metric) => metric.name === 'JSHeapUsedSize')!.value;
      memory[kind] = { heap_mib: fixed(heap / 2 ** 20), elements: await viewer.page.evaluate(() => document.querySelectorAll('*').length) };
    }
    console.log(`page memory with the chat open: ${JSON.stringify(memory)}; heap ratio plain/small ${fixed(memory.plain!.heap_mib / memory.small!.heap_mib)}, secure/small ${fixed(memory.secure!.heap_mib / memory.small!.heap_mib)}`);

    // Scrolling the secure chat (open now) from the bottom up.
    const scrolling = await viewer.page.evaluate(async () => {
      const frames = async (count: number, step: (() => void) | null) => {
        const intervals: number[] = [];
        let last = performance.now();
        let most = document.querySelectorAll('*').length;
        for (let i = 0; i < count; i++) {
          step?.();
          await new Promise((frame) => requestAnimationFrame(frame));
          const time = performance.now();
          intervals.push(time - last);
          last = time;
          if (i % 10 === 0) {
            most = Math.max(most, document.querySelectorAll('*').length);
          }
        }
        return { intervals, most };
      };
      const list = [...document.querySelectorAll('.ion-page:not(.ion-page-hidden) [data-testid="message-list"]')].pop() as HTMLElement;
      const scroller = (function find(element: HTMLElement | null): HTMLElement {
        for (let node = element; node; node = node.parentElement) {
          if (node.scrollHeight > node.clientHeight + 10 && getComputedStyle(node).overflowY !== 'visible') {
            return node;
          }
        }
        return list;
      })(list.querySelector('[data-testid="message"]') as HTMLElement | null);
      const idle = await frames(120, null);
      const moving = await frames(600, () => {
        scroller.scrollTop -= 300;
      });
      return { idle: idle.intervals, moving: moving.intervals, most: moving.most, scrolled: scroller.scrollHeight };
    });
    const frameFigures = {
      idle_p50_ms: fixed(median(scrolling.idle)),
      scroll_p50_ms: fixed(median(scrolling.moving)),
      scroll_p99_ms: fixed(percentile(scrolling.moving, 0.99)),
      scroll_max_ms: fixed(Math.max(...scrolling.moving)),
      frames_over_50ms: scrolling.moving.filter((value) => value > 50).length,
      ratio_p50: fixed(median(scrolling.moving) / median(scrolling.idle)),
      most_elements: scrolling.most,
    };
    console.log(`scrolling the secure chat of ${MESSAGES} (600 frames, 300 px each; baseline: idle frames): ${JSON.stringify(frameFigures)}`);
    expect(scrolling.most).toBeLessThan(20_000);

    // Sending: B sends, A has the conversation open.
    await viewer.page.goto(viewer.core.appUrl(`/chats/chat/${chats.live}`));
    await viewer.page.locator(testId('composer-editor')).waitFor({ timeout: 30_000 });
    await viewer.page.evaluate(() => {
      const seen = new Map<string, number>();
      (window as unknown as { seen: Map<string, number> }).seen = seen;
      new MutationObserver(() => {
        for (const node of document.querySelectorAll('[data-testid="message-text"]')) {
          const text = node.textContent?.trim() ?? '';
          if (text.startsWith('bench ') && !seen.has(text)) {
            seen.set(text, performance.timeOrigin + performance.now());
          }
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const shownAt = (text: string) =>
      viewer.page.evaluate(
        async (wanted) => {
          const seen = (window as unknown as { seen: Map<string, number> }).seen;
          const until = performance.now() + 10_000;
          while (!seen.has(wanted) && performance.now() < until) {
            await new Promise((frame) => setTimeout(frame, 2));
          }
          return seen.get(wanted) ?? null;
        },
        text,
      );
    const shown: number[] = [];
    const answered: number[] = [];
    for (let i = 0; i < WARM_UP + SENDS; i++) {
      const text = `bench ${i}`;
      const started = now();
      await sender.control.call('messages.send', { chatId: chats.live, text });
      const answer = now();
      const at = await shownAt(text);
      expect(at).not.toBeNull();
      if (i >= WARM_UP) {
        answered.push(answer - started);
        shown.push(at! - started);
      }
    }
    console.log(
      `send on B to shown on A over ${SENDS} messages (baseline: B's send call): ${JSON.stringify({
        shown_p50_ms: fixed(median(shown)),
        shown_p99_ms: fixed(percentile(shown, 0.99)),
        send_call_p50_ms: fixed(median(answered)),
        send_call_p99_ms: fixed(percentile(answered, 0.99)),
        ratio_p50: fixed(median(shown) / median(answered)),
      })}`,
    );
  });
});
