// The core's attachments area as the fake core answers it in tests: kept files with their chunks
// as Base64 slices, the voice file apart, and the calls' order.
import type { LocalAttachment } from '@/core/attachments';
import { fakeCore } from '@/core/fakeCore.testing';
import { chunkBytes } from './handOver';

export interface KeptFile {
  record: LocalAttachment;
  voice: boolean;
  chunks: Map<number, string>;
}

const kindOf = (type: string): LocalAttachment['kind'] =>
  ['image/jpeg', 'image/png', 'image/gif', 'image/bmp', 'image/svg+xml'].includes(type)
    ? 'image'
    : type.includes('video')
      ? 'video'
      : type.includes('audio')
        ? 'audio'
        : 'file';

/**
 * Answers attachments.* like the core; `refuse` names files whose add fails, `beforeWrite` holds
 * each slice's write until it resolves.
 */
export function fakeAttachments(refuse: (name: string) => boolean = () => false, beforeWrite: () => Promise<void> = async () => {}) {
  const kept = new Map<string, KeptFile>();
  let next = 0;
  const record = (id: string, name: string, mimeType: string, size: number): LocalAttachment => ({
    id,
    kind: kindOf(mimeType),
    name,
    mimeType,
    size,
    chunkCount: Math.ceil(size / chunkBytes),
    savedChunks: 0,
    ready: size === 0,
  });
  const refresh = (file: KeptFile): LocalAttachment => {
    file.record = { ...file.record, savedChunks: file.chunks.size, ready: file.chunks.size === file.record.chunkCount };
    return file.record;
  };
  fakeCore.answers.set('attachments.add', ({ name, mimeType, size, voice }) => {
    if (refuse(name)) {
      throw new Error('invalid params: name');
    }
    next += 1;
    const file: KeptFile = { record: record(`k${next}`, name, mimeType, size), voice: voice === true, chunks: new Map() };
    kept.set(file.record.id, file);
    return file.record;
  });
  fakeCore.answers.set('attachments.writeChunk', async ({ id, index, data }) => {
    await beforeWrite();
    const file = kept.get(id);
    if (!file) {
      throw new Error('unknown attachment');
    }
    file.chunks.set(index, data);
    return refresh(file);
  });
  fakeCore.answers.set('attachments.replace', ({ id, name, mimeType, size }) => {
    const file = kept.get(id);
    if (!file) {
      throw new Error('unknown attachment');
    }
    file.record = record(id, name, mimeType, size);
    file.chunks.clear();
    return file.record;
  });
  fakeCore.answers.set('attachments.remove', ({ id }) => {
    kept.delete(id);
    return {};
  });
  fakeCore.answers.set('attachments.composer', ({ chatId }) => ({
    chatId,
    attachments: [...kept.values()].filter((file) => !file.voice).map((file) => file.record),
  }));
  return kept;
}

/** The bytes of a kept file, its chunks joined. */
export function keptBytes(file: KeptFile): Uint8Array {
  const parts = [...file.chunks.entries()].sort(([a], [b]) => a - b).map(([, data]) => new Uint8Array(Buffer.from(data, 'base64')));
  const joined = new Uint8Array(parts.reduce((length, part) => length + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    joined.set(part, offset);
    offset += part.length;
  }
  return joined;
}
