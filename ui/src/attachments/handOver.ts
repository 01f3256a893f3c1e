// Handing a picked file to the core: attachments.add (or attachments.replace for an edited one),
// then each 2 MiB slice once with attachments.writeChunk, one after another. Only one slice is read
// into memory at a time; the whole file never crosses the bridge in one message.
import type { CallOptions } from '@/core';
import { attachments, type LocalAttachment } from '@/core/attachments';
import { bytesToBase64 } from './base64';

/** The slice size the core keeps its chunk files in. */
export const chunkBytes = 2 * 1024 * 1024;

export const chunkCountOf = (size: number): number => Math.ceil(size / chunkBytes);

/** How far a hand-over is: from 0 to 1, after each accepted slice. */
export type HandOverProgress = (fraction: number) => void;

async function sliceBase64(file: Blob, index: number): Promise<string> {
  const slice = file.slice(index * chunkBytes, Math.min(file.size, (index + 1) * chunkBytes));
  return bytesToBase64(new Uint8Array(await slice.arrayBuffer()));
}

/** Writes every slice of `file` under the kept attachment `kept`; answers the core's last record. */
export async function writeChunks(
  chatId: string,
  kept: LocalAttachment,
  file: Blob,
  onProgress: HandOverProgress = () => {},
  options: CallOptions = {},
): Promise<LocalAttachment> {
  let latest = kept;
  const count = kept.chunkCount;
  onProgress(count === 0 ? 1 : 0);
  for (let index = 0; index < count; index += 1) {
    const data = await sliceBase64(file, index);
    latest = await attachments.writeChunk({ chatId, id: kept.id, index, data }, options);
    onProgress((index + 1) / count);
  }
  return latest;
}

/** A new attachment of the chat's composer (or its voice file) made from `file`. */
export async function handOver(
  chatId: string,
  file: File,
  kept: (attachment: LocalAttachment) => void,
  onProgress?: HandOverProgress,
  options: CallOptions & { voice?: boolean } = {},
): Promise<LocalAttachment> {
  const { voice, ...call } = options;
  const added = await attachments.add(
    { chatId, name: file.name, mimeType: file.type || 'application/octet-stream', size: file.size, ...(voice ? { voice: true } : {}) },
    call,
  );
  kept(added);
  return writeChunks(chatId, added, file, onProgress, call);
}

/** The edited file takes the place of the kept one under the same id. */
export async function handOverReplacement(
  chatId: string,
  id: string,
  file: File,
  onProgress?: HandOverProgress,
  options: CallOptions = {},
): Promise<LocalAttachment> {
  const replaced = await attachments.replace({ chatId, id, name: file.name, mimeType: file.type, size: file.size }, options);
  return writeChunks(chatId, replaced, file, onProgress, options);
}
