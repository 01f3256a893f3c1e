// Benchmark: the time from the devserver sending a channel frame to the UI's update handler in a
// real page (the UI's own channel helper and bridge client, in Chromium), through the real core.
// Frames go one at a time; each is stamped by the devserver with its wall clock when it is sent,
// and the handler reads the same machine's clock (performance.timeOrigin + performance.now()).
//
//   cd tests/e2e && npx vitest run --config vitest.bench.config.ts
import { resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';

import { controlPage, launchBrowser, startCore, startDevserver, type RunningCore, type RunningDevserver } from './support';

const FRAMES = 1000;
const WARM_UP = 50;
const USERNAME = 'channelbench';

interface Bench {
  open(): void;
  waitFor(seq: number, timeoutMs: number): Promise<number | null>;
}

/** The page script: bench/channel-page.ts with the UI's modules, bundled as one classic script. */
async function pageScript(): Promise<string> {
  const uiDir = resolve(import.meta.dirname, '../../ui');
  const output = await build({
    configFile: false,
    root: uiDir,
    logLevel: 'silent',
    resolve: { alias: { '@': resolve(uiDir, 'src') } },
    // A library build keeps Node's process.env, which a page has not.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(import.meta.dirname, 'bench/channel-page.ts'), formats: ['iife'], name: 'channelBenchPage' },
    },
  });
  const results = Array.isArray(output) ? output : [output];
  for (const result of results) {
    if ('output' in result) {
      const chunk = result.output.find((item) => item.type === 'chunk');
      if (chunk && chunk.type === 'chunk') {
        return chunk.code;
      }
    }
  }
  throw new Error('the page script did not build');
}

function percentile(sorted: number[], fraction: number): number {
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil(fraction * sorted.length) - 1));
  return sorted[index]!;
}

describe('channel frame latency', () => {
  let devserver: RunningDevserver;
  let core: RunningCore;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    const script = await pageScript();
    devserver = await startDevserver();
    core = await startCore({ apiPort: devserver.port, testHooks: true });
    browser = await launchBrowser();

    const account = (await devserver.request('POST', '/dev/accounts', { username: USERNAME })) as { access: string };
    const control = await controlPage(browser, core);
    await control.call('dev.storeSet', { record: 'storedAccount', key: 'stored_account_access_token', value: account.access });
    await control.close();

    page = await browser.newPage();
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.goto(core.appUrl('/v.txt'));
    await page.addScriptTag({ content: script });
    await page.evaluate(() => (window as unknown as { channelBench: Bench }).channelBench.open());
  });

  afterAll(async () => {
    await browser?.close();
    await core?.stop();
    await devserver?.stop();
  });

  const send = (seq: number) =>
    devserver.request('POST', '/dev/channels/send', { channel: 'counters', username: USERNAME, frame: { seq }, stamp: true });
  const arrival = (seq: number, timeoutMs: number) =>
    page.evaluate(([s, t]) => (window as unknown as { channelBench: Bench }).channelBench.waitFor(s!, t!), [seq, timeoutMs]);

  it(`prints p50 and p99 over ${FRAMES} frames`, async () => {
    // The channel is open once a frame gets through.
    let seq = 0;
    for (;;) {
      seq += 1;
      await send(seq);
      if ((await arrival(seq, 200)) !== null) {
        break;
      }
      expect(seq).toBeLessThan(100);
    }
    for (let i = 0; i < WARM_UP; i++) {
      seq += 1;
      await send(seq);
      await arrival(seq, 5_000);
    }

    const latencies: number[] = [];
    for (let i = 0; i < FRAMES; i++) {
      seq += 1;
      await send(seq);
      const latency = await arrival(seq, 5_000);
      expect(latency).not.toBeNull();
      latencies.push(latency!);
    }
    const sorted = [...latencies].sort((a, b) => a - b);
    const mean = latencies.reduce((sum, value) => sum + value, 0) / latencies.length;
    const figures = {
      frames: latencies.length,
      p50_ms: percentile(sorted, 0.5).toFixed(3),
      p99_ms: percentile(sorted, 0.99).toFixed(3),
      mean_ms: mean.toFixed(3),
      min_ms: sorted[0]!.toFixed(3),
      max_ms: sorted[sorted.length - 1]!.toFixed(3),
    };
    console.log(`channel frame, devserver -> UI update handler: ${JSON.stringify(figures)}`);
  });
});
