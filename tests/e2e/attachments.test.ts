// Attachments between real clients: picked files (two of the same name) arrive whole, a voice
// message recorded with Chromium's stand-in microphone is played by the peer, whose app-wide
// player goes on while the bubble is out of view and pauses when a video gets sound; a 50 MB
// upload survives its core being killed and resumes at the saved chunk; failing chunks are
// retried and a permanent failure offers a retry with the text kept.
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import {
  checkAccessibility,
  controlPage,
  expectAccessible,
  fakeMediaDevices,
  openAppPage,
  startCore,
  useSignedInClients,
  type ControlPage,
  type RunningCore,
} from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const settled = (page: Page) => page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
const sha256 = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');
const shotsDir = process.env.CORVEXA_SHOTS_DIR;

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

interface StoredFile {
  name?: string;
  link?: string;
  size: number;
  sha256: string;
}

/** Bytes that differ from file to file (a repeating pattern seeded by `seed`). */
function patterned(size: number, seed: number): Buffer {
  const bytes = Buffer.alloc(size);
  for (let index = 0; index < size; index += 1) {
    bytes[index] = (index * 131 + seed * 17 + (index >> 11)) & 0xff;
  }
  return bytes;
}

/** A WAV file of a 440 Hz tone, `seconds` long (16-bit PCM mono, 8 kHz). */
function toneWav(seconds: number): Buffer {
  const rate = 8000;
  const samples = rate * seconds;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let index = 0; index < samples; index += 1) {
    const envelope = Math.abs(Math.sin((Math.PI * index) / rate));
    wav.writeInt16LE(Math.round(Math.sin((2 * Math.PI * 440 * index) / rate) * envelope * 20000), 44 + index * 2);
  }
  return wav;
}

async function openChat(page: Page, open: (path: string) => Promise<void>, chatId: string): Promise<void> {
  await open(`/chats/chat/${chatId}`);
  await expect.poll(() => pageReady(page), { timeout: 20_000 }).toBe('Chat');
  await page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
}

/** Attaches files through the attachment sheet's "Choose file" and waits until they are handed over. */
// A file is given by its bytes, or by its path when it is large (the browser driver takes at most 50 MB in memory).
async function attach(page: Page, files: { name: string; mimeType: string; buffer: Buffer }[] | string[]): Promise<void> {
  await page.locator(testId('composer-attach')).click();
  await page.locator('ion-action-sheet').waitFor();
  await settled(page);
  const chooser = page.waitForEvent('filechooser');
  await page.locator(testId('attach-files')).click();
  await (await chooser).setFiles(files);
  await expect.poll(() => page.locator(testId('attachment-preview')).count(), { timeout: 30_000 }).toBe(files.length);
  await expect.poll(() => page.locator(testId('attachment-progress')).count(), { timeout: 120_000 }).toBe(0);
}

async function send(page: Page): Promise<void> {
  await page.locator(testId('composer-send')).click();
  await page.locator(testId('attachment-strip')).waitFor({ state: 'detached', timeout: 20_000 });
}

const storedFiles = async (client: { request(method: string, path: string): Promise<unknown> }) =>
  (await client.request('GET', '/dev/storage/files')) as StoredFile[];

async function shoot(page: Page, name: string): Promise<void> {
  if (shotsDir) {
    await page.screenshot({ path: join(shotsDir, `18-${name}.png`) });
  }
}

describe('attachments between clients', () => {
  const { shared, signedIn } = useSignedInClients({ browserArgs: fakeMediaDevices });

  it('media the service stored show in the bubble: the image opens the viewer, the voice plays, the file is a link', async () => {
    const ann = await signedIn(uniqueName('mann'));
    const ben = await signedIn(uniqueName('mben'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    const token = String(await ben.stored('stored_account_access_token'));
    const picture = Buffer.from(
      await ann.page.evaluate(() => {
        const canvas = document.createElement('canvas');
        canvas.width = 800;
        canvas.height = 600;
        const context = canvas.getContext('2d')!;
        const gradient = context.createLinearGradient(0, 0, 800, 600);
        gradient.addColorStop(0, '#2b6cb0');
        gradient.addColorStop(1, '#f6ad55');
        context.fillStyle = gradient;
        context.fillRect(0, 0, 800, 600);
        return canvas.toDataURL('image/png').split(',')[1]!;
      }),
      'base64',
    );
    const upload = uploader(shared.devserver.url, token);
    const media = [
      { id: 'p1', type: 'image', url: await upload('view.png', 'image/png', picture), status: 'upload' },
      { id: 'v1', type: 'audio', url: await upload('rec.wav', 'audio/wav', toneWav(3)), status: 'upload' },
      { id: 'f1', type: 'file', url: await upload('plan.pdf', 'application/pdf', patterned(5000, 3)), status: 'upload' },
    ];
    await shared.devserver.request('POST', `/api-general/messages/v1/message/${chatId}/create/`, { content: { text: 'Pictures from the trip', media } }, token);

    await openChat(ann.page, ann.open, chatId);
    const slider = ann.page.locator(testId('media-slider'));
    await slider.waitFor({ timeout: 20_000 });
    await expect.poll(() => slider.locator(testId('media-count')).textContent()).toBe('1 of 3');
    await expect.poll(() => slider.locator(`${testId('media-image')} img`).evaluate((image: HTMLImageElement) => image.naturalWidth), { timeout: 10_000 }).toBe(800);
    await checkAccessibility(ann.page, 'media bubble');
    await shoot(ann.page, 'media-bubble');

    // The viewer keeps the focus, and Escape gives it back.
    await slider.locator(testId('media-image')).click();
    const viewer = ann.page.locator(testId('media-viewer'));
    await viewer.waitFor();
    expect(await viewer.evaluate((dialog) => dialog.contains(document.activeElement))).toBe(true);
    await checkAccessibility(ann.page, 'image viewer');
    await ann.page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });

    await slider.locator(testId('media-next')).click();
    const player = slider.locator(testId('simple-audio-player'));
    await expect.poll(() => player.locator(testId('audio-time')).textContent(), { timeout: 10_000 }).toBe('00:00 / 00:03');
    await player.locator(testId('audio-play')).click();
    await expect.poll(() => player.getAttribute('data-playing'), { timeout: 10_000 }).toBe('true');
    await shoot(ann.page, 'voice-player');
    await player.locator(testId('audio-replay')).waitFor({ timeout: 10_000 });

    await slider.locator(testId('media-next')).click();
    const file = slider.locator(testId('media-file'));
    expect(await file.getAttribute('target')).toBe('_blank');
    expect(await file.textContent()).toContain('.pdf');

    // The voice recorder, as the composer shows it while recording.
    await ann.page.locator(testId('composer-voice')).click();
    await expect.poll(() => ann.page.locator(testId('voice-time')).textContent(), { timeout: 10_000 }).toBe('00:02');
    await checkAccessibility(ann.page, 'voice recorder');
    await shoot(ann.page, 'voice-recorder');
    await ann.page.locator(testId('voice-back-to-text')).click();
    await ann.page.locator(testId('composer-editor')).waitFor();
  }, 120_000);

  it('the app-wide player goes on while the bubble is out of view and pauses when a video gets sound', async () => {
    const ann = await signedIn(uniqueName('gann'));
    const ben = await signedIn(uniqueName('gben'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    const token = String(await ben.stored('stored_account_access_token'));
    const upload = uploader(shared.devserver.url, token);
    const post = (content: object) => shared.devserver.request('POST', `/api-general/messages/v1/message/${chatId}/create/`, { content }, token);
    await post({ text: 'listen', media: [{ id: 'v1', type: 'audio', url: await upload('rec.wav', 'audio/wav', toneWav(20)), status: 'upload' }] });
    for (let index = 0; index < 24; index += 1) {
      await post({ text: `line ${index}` });
    }
    const clip = await recordedClip(ann.page);
    await post({ text: 'a clip', media: [{ id: 'c1', type: 'video', url: await upload('clip.webm', 'video/webm', clip), status: 'upload' }] });

    await openChat(ann.page, ann.open, chatId);
    const list = ann.page.locator(testId('message-list'));
    await list.press('Home');
    const voice = ann.page.locator(testId('simple-audio-player')).first();
    await voice.waitFor({ timeout: 20_000 });
    await voice.locator(testId('audio-play')).click();
    await expect.poll(() => voice.getAttribute('data-playing'), { timeout: 10_000 }).toBe('true');

    // Out of view: the app-wide player goes on from where the bubble was.
    await list.press('End');
    const appWide = ann.page.locator(testId('global-audio-player'));
    await appWide.waitFor({ timeout: 10_000 });
    await expect.poll(() => appWide.locator(testId('simple-audio-player')).getAttribute('data-playing'), { timeout: 10_000 }).toBe('true');
    await checkAccessibility(ann.page, 'app-wide voice player');
    await shoot(ann.page, 'global-player');

    // The clip at the end of the list gets its sound (as its player's control does): the voice pauses.
    const video = ann.page.locator(`${testId('media-slider')} video`).last();
    await video.waitFor({ timeout: 20_000 });
    await video.evaluate(async (element: HTMLVideoElement) => {
      element.muted = false;
      await element.play().catch(() => {});
      element.dispatchEvent(new Event('volumechange'));
    });
    await expect.poll(() => appWide.locator(testId('simple-audio-player')).getAttribute('data-playing'), { timeout: 10_000 }).toBe('false');
  }, 120_000);

  it('two files of one name arrive whole, and a recorded voice message plays at the peer', async () => {
    const ann = await signedIn(uniqueName('aann'));
    const ben = await signedIn(uniqueName('aben'));
    const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
    await openChat(ann.page, ann.open, chatId);

    // Two files named alike: one of two chunks, one small.
    const first = patterned(3 * 1024 * 1024 + 5, 1);
    const second = patterned(1000, 2);
    await attach(ann.page, [
      { name: 'notes.txt', mimeType: 'text/plain', buffer: first },
      { name: 'notes.txt', mimeType: 'text/plain', buffer: second },
    ]);
    expect(await ann.page.locator(testId('attachment-strip-heading')).textContent()).toBe('Attachments to your message (2): ');
    await checkAccessibility(ann.page, 'composer with attachments');
    await shoot(ann.page, 'composer-attachments');
    await send(ann.page);
    // The devserver holds the other tests' files too: both of these are among them, whole.
    await expect.poll(async () => (await storedFiles(shared.devserver)).map((file) => file.sha256), { timeout: 60_000 }).toEqual(
      expect.arrayContaining([sha256(first), sha256(second)]),
    );

    // The voice message: recorded from the stand-in microphone (a tone), sent, played by Ben.
    await ann.page.locator(testId('composer-voice')).click();
    await expect.poll(() => ann.page.locator(testId('voice-time')).textContent(), { timeout: 15_000 }).toBe('00:08');
    await ann.page.locator(testId('voice-stop')).click();
    await ann.page.locator(testId('voice-recorded')).waitFor();
    await expect.poll(() => ann.page.locator(testId('voice-progress')).count(), { timeout: 20_000 }).toBe(0);
    await ann.page.locator(testId('composer-send')).click();
    await ann.page.locator(testId('composer-editor')).waitFor({ timeout: 20_000 });
    const voiceFile = async () => (await storedFiles(shared.devserver)).find((file) => /\.wav/.test(file.name ?? file.link ?? ''));
    await expect.poll(voiceFile, { timeout: 30_000 }).toBeTruthy();

    await openChat(ben.page, ben.open, chatId);
    await expect.poll(() => ben.page.locator(testId('media-file')).count(), { timeout: 30_000 }).toBe(2);
    const voice = ben.page.locator(testId('simple-audio-player')).first();
    await voice.waitFor({ timeout: 30_000 });
    await voice.locator(testId('audio-play')).click();
    await expect.poll(() => voice.getAttribute('data-playing'), { timeout: 10_000 }).toBe('true');
  }, 180_000);

  it('a 50 MB upload resumes at the saved chunk after its core was killed; failing chunks are retried or offer a retry', async () => {
    const ben = await signedIn(uniqueName('rben'));
    const username = uniqueName('rann');
    const account = (await shared.devserver.request('POST', '/dev/accounts', { username, email: `${username}@example.com` })) as { access: string; refresh: string };
    const dataDir = mkdtempSync(join(tmpdir(), 'corvexa-e2e-resume-'));
    let ann: { core: RunningCore; control: ControlPage; page: Page } | null = null;
    const startAnn = async () => {
      const core = await startCore({ apiPort: shared.devserver.port, testHooks: true, dataDir });
      const control = await controlPage(shared.browser, core);
      const page = await openAppPage(shared.browser);
      return { core, control, page };
    };
    const stopAnn = async () => {
      if (ann) {
        await ann.page.close();
        await ann.control.close();
        await ann.core.stop();
        ann = null;
      }
    };
    try {
      ann = await startAnn();
      await ann.control.call('store.applyFirstRunDefaults');
      const store = (key: string, value: unknown) => ann!.control.call('dev.storeSet', { record: 'storedAccount', key, value });
      await store('stored_account_access_token', account.access);
      await store('stored_account_refresh_token', account.refresh);
      await store('stored_account_username', username);
      await store('stored_account_profile', { username });
      const { chatId } = await ann.control.call<{ chatId: string }>('chats.createDirect', { username: ben.username });
      const annOpen = (current: { core: RunningCore; page: Page }) => (path: string) => current.page.goto(current.core.appUrl(path)).then(() => undefined);
      await openChat(ann.page, annOpen(ann), chatId);

      // Every chunk is held back a while, so the core can be killed in the middle.
      const chunks = '/api-sfs/v1/app-media/upload-chunks/';
      await shared.devserver.request('POST', '/dev/faults', { path: chunks, delay_ms: 400, count: 40 });
      const big = patterned(50 * 1024 * 1024, 7);
      const bigPath = join(dataDir, 'big.bin');
      writeFileSync(bigPath, big);
      await attach(ann.page, [bigPath]);
      await ann.page.locator(testId('composer-send')).click();
      // The chunk numbers the devserver accepted, in order ("upload <id> chunk <k>/<n>").
      const chunkLines = () =>
        shared.devserver.log().flatMap((line) => {
          const match = /upload \S+ chunk (\d+)\//.exec(line);
          return match ? [Number(match[1])] : [];
        });
      await expect.poll(() => Math.max(-1, ...chunkLines()), { timeout: 60_000 }).toBeGreaterThanOrEqual(6);
      await ann.core.kill();
      const beforeKill = chunkLines();
      const lastAccepted = Math.max(...beforeKill);
      await ann.page.close();
      await ann.control.close();
      await shared.devserver.request('DELETE', '/dev/faults');

      // Started again on the same data: opening the chat resumes at the saved chunk, not at 0.
      ann = await startAnn();
      await openChat(ann.page, annOpen(ann), chatId);
      await expect.poll(() => chunkLines().length, { timeout: 20_000 }).toBeGreaterThan(beforeKill.length);
      const resumedAt = chunkLines()[beforeKill.length]!;
      expect(resumedAt).toBeGreaterThan(0);
      expect(resumedAt).toBeLessThanOrEqual(lastAccepted + 1);
      await expect.poll(async () => (await storedFiles(shared.devserver)).some((file) => file.sha256 === sha256(big)), { timeout: 120_000 }).toBe(true);
      await openChat(ben.page, ben.open, chatId);
      await expect.poll(() => ben.page.locator(testId('media-file')).count(), { timeout: 30_000 }).toBe(1);

      // A chunk failing twice is retried and the file arrives whole.
      const twice = patterned(3 * 1024 * 1024, 8);
      await shared.devserver.request('POST', '/dev/faults', { path: chunks, status: 503, count: 2, chunk: 1 });
      await attach(ann.page, [{ name: 'twice.bin', mimeType: 'application/octet-stream', buffer: twice }]);
      await send(ann.page);
      await expect.poll(async () => (await storedFiles(shared.devserver)).some((file) => file.sha256 === sha256(twice)), { timeout: 60_000 }).toBe(true);

      // A permanent failure: the message keeps its text and offers a retry, which then finishes.
      const never = patterned(1000, 9);
      await shared.devserver.request('DELETE', '/dev/faults');
      await shared.devserver.request('POST', '/dev/faults', { path: chunks, status: 500, permanent: true });
      await shared.devserver.request('POST', '/dev/faults', { path: '/api-sfs/v1/app-media/upload', status: 500, permanent: true });
      await attach(ann.page, [{ name: 'never.bin', mimeType: 'application/octet-stream', buffer: never }]);
      await ann.page.locator(testId('composer-editor')).fill('with a file');
      await send(ann.page);
      const failed = ann.page.locator(testId('media-upload-failed'));
      await failed.waitFor({ timeout: 60_000 });
      const failedMessage = ann.page.locator(testId('message'), { has: failed });
      expect(await failedMessage.locator(testId('message-text')).textContent()).toContain('with a file');
      await checkAccessibility(ann.page, 'failed upload');
      await shared.devserver.request('DELETE', '/dev/faults');
      await failed.locator(testId('media-upload-retry')).click();
      await expect.poll(async () => (await storedFiles(shared.devserver)).some((file) => file.sha256 === sha256(never)), { timeout: 60_000 }).toBe(true);
      await expect(ann.page.locator(testId('media-upload-failed')).count()).resolves.toBe(0);
      await expectAccessible(ann.page);
    } finally {
      await shared.devserver.request('DELETE', '/dev/faults');
      await stopAnn();
      rmSync(dataDir, { recursive: true, force: true });
    }
  }, 300_000);
});

/** A second of video recorded from a canvas in `page` (WebM). */
async function recordedClip(page: Page): Promise<Buffer> {
  const bytes = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    const context = canvas.getContext('2d')!;
    const recorder = new MediaRecorder(canvas.captureStream(10), { mimeType: 'video/webm' });
    const parts: Blob[] = [];
    recorder.ondataavailable = (event) => parts.push(event.data);
    const stopped = new Promise((done) => (recorder.onstop = done));
    recorder.start();
    for (let frame = 0; frame < 10; frame += 1) {
      context.fillStyle = `hsl(${frame * 36} 80% 50%)`;
      context.fillRect(0, 0, 64, 48);
      await new Promise((next) => setTimeout(next, 100));
    }
    recorder.stop();
    await stopped;
    return Array.from(new Uint8Array(await new Blob(parts).arrayBuffer()));
  });
  return Buffer.from(bytes);
}

/** Uploads a file to the storage service as the holder of `token`; answers its link. */
function uploader(devserverUrl: string, token: string) {
  return async (name: string, type: string, bytes: Buffer): Promise<string> => {
    const form = new FormData();
    form.append('uploadfile', new Blob([new Uint8Array(bytes)], { type }), name);
    const response = await fetch(`${devserverUrl}/api-sfs/v1/app-media/upload`, { method: 'POST', headers: { authorization: `Bearer ${token}` }, body: form });
    return ((await response.json()) as { link: string }).link;
  };
}
