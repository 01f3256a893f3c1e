// @vitest-environment node
// Handing a file to the core: exact 2 MiB slices in order, each once, as the bytes of the file.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { fakeAttachments, keptBytes } from './attachmentsFake.testing';
import { bytesToBase64 } from './base64';
import { chunkBytes, handOver, handOverReplacement } from './handOver';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

function patterned(size: number, seed = 1): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(size);
  for (let index = 0; index < size; index += 1) {
    bytes[index] = (index * 31 + seed) & 0xff;
  }
  return bytes;
}

// Compared as buffers: a deep equality over millions of elements is far too slow.
const sameBytes = (a: Uint8Array, b: Uint8Array) => Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength));

describe('Base64', () => {
  it.each([[''], ['f'], ['fo'], ['foo'], ['foob'], ['fooba'], ['foobar']])('of %j is the standard one', (text) => {
    expect(bytesToBase64(new TextEncoder().encode(text))).toBe(Buffer.from(text).toString('base64'));
  });

  it('of every byte value', () => {
    const bytes = Uint8Array.from({ length: 256 }, (_, index) => index);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
  });
});

describe('handing a file over', () => {
  beforeEach(() => fakeCore.reset());

  it.each([
    ['an empty file', 0, 0],
    ['one byte', 1, 1],
    ['exactly 2 MiB', chunkBytes, 1],
    ['2 MiB and one byte', chunkBytes + 1, 2],
    ['5 MiB', 5 * 1024 * 1024, 3],
  ])('%s goes as %i byte(s) in %i slice(s), in order, whole', async (_name, size, chunks) => {
    const kept = fakeAttachments();
    const bytes = patterned(size);
    const progress: number[] = [];
    const done = await handOver('7', new File([bytes], 'a.bin', { type: 'application/octet-stream' }), () => {}, (fraction) => progress.push(fraction));
    const writes = fakeCore.callsOf('attachments.writeChunk').map((call) => call.params.index);
    expect(writes).toEqual(Array.from({ length: chunks }, (_, index) => index));
    expect(done.ready).toBe(true);
    const file = kept.get(done.id)!;
    expect(sameBytes(keptBytes(file), bytes)).toBe(true);
    // Every slice but the last is exactly 2 MiB.
    for (const [index, data] of file.chunks) {
      const length = Buffer.from(data, 'base64').length;
      expect(length).toBe(index < chunks - 1 ? chunkBytes : size - chunkBytes * (chunks - 1));
    }
    expect(progress.at(-1)).toBe(1);
  });

  it('names the file, its type and the voice flag when adding', async () => {
    fakeAttachments();
    await handOver('7', new File([new Uint8Array(3)], 'rec.wav', { type: 'audio/wav' }), () => {}, undefined, { voice: true });
    await handOver('7', new File([new Uint8Array(3)], 'x'), () => {});
    expect(fakeCore.callsOf('attachments.add').map((call) => call.params)).toEqual([
      { chatId: '7', name: 'rec.wav', mimeType: 'audio/wav', size: 3, voice: true },
      { chatId: '7', name: 'x', mimeType: 'application/octet-stream', size: 3 },
    ]);
  });

  it('an edited file replaces the kept one under its id and is what the core holds', async () => {
    const kept = fakeAttachments();
    const first = await handOver('7', new File([patterned(10)], 'p.png', { type: 'image/png' }), () => {});
    const edited = patterned(chunkBytes + 5, 9);
    const done = await handOverReplacement('7', first.id, new File([edited], 'p.png', { type: 'image/png' }));
    expect(done.id).toBe(first.id);
    expect(fakeCore.callsOf('attachments.replace')[0]?.params).toEqual({ chatId: '7', id: first.id, name: 'p.png', mimeType: 'image/png', size: chunkBytes + 5 });
    expect(sameBytes(keptBytes(kept.get(first.id)!), edited)).toBe(true);
  });

  it('stops at a refused slice and reports it', async () => {
    fakeAttachments();
    let writes = 0;
    fakeCore.answers.set('attachments.writeChunk', () => {
      writes += 1;
      throw new Error('invalid params: data');
    });
    await expect(handOver('7', new File([patterned(chunkBytes * 2)], 'a'), () => {})).rejects.toThrow('invalid params: data');
    expect(writes).toBe(1);
  });
});
