// @vitest-environment node
// The composer's attachments: each picked file is its own attachment (same names too), previews
// are made and revoked, a refused file is not added, the edited file is what the core keeps.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { fakeAttachments, keptBytes } from './attachmentsFake.testing';
import { createComposerAttachments, type PreviewUrls } from './composerAttachments.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const toasts = vi.hoisted(() => [] as string[]);
vi.mock('@/components/toasts', () => ({ showToast: async (text: string) => void toasts.push(text) }));

function previewUrls() {
  let made = 0;
  const live = new Set<string>();
  const urls: PreviewUrls = {
    create: () => {
      made += 1;
      const url = `blob:preview-${made}`;
      live.add(url);
      return url;
    },
    revoke: (url) => live.delete(url),
  };
  return { urls, live };
}

const screen = { signal: new AbortController().signal };
const file = (name: string, type: string, bytes: number[] = [1, 2, 3]) => new File([new Uint8Array(bytes)], name, { type });

describe('composer attachments', () => {
  beforeEach(() => {
    fakeCore.reset();
    toasts.length = 0;
  });

  it('keeps two picked files of the same name apart, each with its own bytes', async () => {
    const kept = fakeAttachments();
    const { urls } = previewUrls();
    const composer = createComposerAttachments(screen, '7', urls);
    await composer.pick([file('photo.png', 'image/png', [1, 1]), file('photo.png', 'image/png', [2, 2, 2])]);
    const ids = composer.readyIds();
    expect(ids).toHaveLength(2);
    expect(new Set(ids).size).toBe(2);
    expect(ids.map((id) => [...keptBytes(kept.get(id)!)])).toEqual([
      [1, 1],
      [2, 2, 2],
    ]);
  });

  it('previews images and videos from local addresses, others as files; removing revokes and tells the core', async () => {
    fakeAttachments();
    const { urls, live } = previewUrls();
    const composer = createComposerAttachments(screen, '7', urls);
    await composer.pick([file('a.jpg', 'image/jpeg'), file('b.webm', 'video/webm'), file('c.pdf', 'application/pdf'), file('d.webp', 'image/webp')]);
    expect(composer.state.items.map((item) => [item.kind, item.preview !== ''])).toEqual([
      ['image', true],
      ['video', true],
      ['file', false],
      ['file', false],
    ]);
    expect(live.size).toBe(2);
    const image = composer.state.items[0]!;
    await composer.remove(image.id);
    expect(live.has(image.preview)).toBe(false);
    expect(fakeCore.callsOf('attachments.remove').map((call) => call.params)).toEqual([{ chatId: '7', id: image.id }]);
    composer.dispose();
    expect(live.size).toBe(0);
  });

  it('a file the core refuses is not added and is named in a notice', async () => {
    fakeAttachments((name) => name === 'huge.iso');
    const composer = createComposerAttachments(screen, '7', previewUrls().urls);
    await composer.pick([file('huge.iso', 'application/octet-stream'), file('ok.txt', 'text/plain')]);
    expect(composer.state.items.map((item) => item.name)).toEqual(['ok.txt']);
    expect(toasts).toHaveLength(1);
  });

  it('a slice the core refuses drops the attachment there too', async () => {
    const kept = fakeAttachments();
    fakeCore.answers.set('attachments.writeChunk', () => {
      throw new Error('invalid params: data');
    });
    const composer = createComposerAttachments(screen, '7', previewUrls().urls);
    await composer.pick([file('a.txt', 'text/plain')]);
    expect(composer.state.items).toEqual([]);
    expect(kept.size).toBe(0);
  });

  it('the edited image replaces the preview and the kept bytes under the same id', async () => {
    const kept = fakeAttachments();
    const { urls, live } = previewUrls();
    const composer = createComposerAttachments(screen, '7', urls);
    await composer.pick([file('a.png', 'image/png', [9])]);
    const item = composer.state.items[0]!;
    const before = item.preview;
    expect(await composer.replace(item.id, file('a.png', 'image/png', [7, 7]))).toBe(true);
    expect(live.has(before)).toBe(false);
    expect(composer.state.items[0]!.preview).not.toBe(before);
    expect([...keptBytes(kept.get(item.id)!)]).toEqual([7, 7]);
    expect(composer.readyIds()).toEqual([item.id]);
  });

  it('only attachments handed over whole are sent; the strip reloads what the core keeps', async () => {
    let release!: () => void;
    const writeHeld = new Promise<void>((resolve) => (release = resolve));
    fakeAttachments(undefined, () => writeHeld);
    const composer = createComposerAttachments(screen, '7', previewUrls().urls);
    const picking = composer.pick([file('slow.txt', 'text/plain')]);
    await vi.waitFor(() => expect(composer.state.items).toHaveLength(1));
    // While its slices are being handed over it is shown but not sent.
    expect(composer.handingOver()).toBe(true);
    expect(composer.readyIds()).toEqual([]);
    release();
    await picking;
    expect(composer.handingOver()).toBe(false);
    const again = createComposerAttachments(screen, '7', previewUrls().urls);
    await again.load();
    expect(again.state.items.map((item) => [item.name, item.ready, item.preview])).toEqual([['slow.txt', true, '']]);
    composer.sent(composer.readyIds());
    expect(composer.state.items).toEqual([]);
  });
});
