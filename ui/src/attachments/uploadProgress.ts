// The uploads' progress as the core reports it (attachments.progress), per message: the bars of the
// uploading items of the person's own messages draw it.
import { reactive } from 'vue';
import type { AttachmentsProgressUpdate } from '@/core/attachments';

export interface UploadProgress {
  buffer: number;
  progress: number;
}

const byMessage = reactive(new Map<string, UploadProgress>());
const keyOf = (chatId: string, messageId: number) => `${chatId}:${messageId}`;

export function onUploadProgress(update: AttachmentsProgressUpdate): void {
  byMessage.set(keyOf(update.chatId, update.messageId), { buffer: update.buffer, progress: update.progress });
}

export function uploadProgressOf(chatId: string, messageId: number): UploadProgress {
  return byMessage.get(keyOf(chatId, messageId)) ?? { buffer: 0, progress: 0 };
}
