// The chat composer's attachments: the files picked (or photographed, or edited) and handed to the
// core slice by slice, each with its preview and hand-over progress. The core keeps them (they
// survive leaving the chat); this module keeps what only the page has: the local preview addresses
// (revoked when an attachment goes) and the progress bars. A file the core refuses is not added.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { attachments, type LocalAttachment } from '@/core/attachments';
import { showToast } from '@/components/toasts';
import { handOver, handOverReplacement } from './handOver';

export interface ComposerItem {
  id: string;
  kind: LocalAttachment['kind'];
  name: string;
  /** A local object address of the picked file (images and videos), empty when the page has none. */
  preview: string;
  /** The hand-over: 0 to 1. */
  progress: number;
  /** Every slice is with the core. */
  ready: boolean;
  /** The file this page picked (the editor opens it), when the page still has it. */
  file: File | null;
}

/** Object addresses, made and revoked through here (tests replace them). */
export interface PreviewUrls {
  create(file: Blob): string;
  revoke(url: string): void;
}

const browserUrls: PreviewUrls = {
  create: (file) => URL.createObjectURL(file),
  revoke: (url) => URL.revokeObjectURL(url),
};

const previewed = (kind: LocalAttachment['kind']): boolean => kind === 'image' || kind === 'video';

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

export function createComposerAttachments(screen: ScreenSignal, chatId: string, urls: PreviewUrls = browserUrls) {
  const state = reactive({ items: [] as ComposerItem[] });

  const find = (id: string) => state.items.find((item) => item.id === id);

  function drop(id: string): void {
    const item = find(id);
    if (item && item.preview !== '') {
      urls.revoke(item.preview);
    }
    state.items = state.items.filter((shown) => shown.id !== id);
  }

  /** The core's list (the attachments kept from an earlier visit keep their previews here). */
  async function load(): Promise<void> {
    try {
      const kept = await attachments.composer({ chatId }, { signal: screen.signal });
      const byId = new Map(kept.attachments.map((attachment) => [attachment.id, attachment]));
      for (const item of state.items) {
        if (!byId.has(item.id) && item.ready) {
          drop(item.id);
        }
      }
      for (const attachment of kept.attachments) {
        const item = find(attachment.id);
        if (!item) {
          state.items.push({ id: attachment.id, kind: attachment.kind, name: attachment.name, preview: '', progress: attachment.ready ? 1 : 0, ready: attachment.ready, file: null });
        }
      }
    } catch (error) {
      report(error, 'attachments.composer');
    }
  }

  /** Hands one file to the core; its item shows from the moment the core took it. */
  async function pickOne(file: File): Promise<void> {
    let id = '';
    try {
      await handOver(
        chatId,
        file,
        (kept) => {
          id = kept.id;
          state.items.push({
            id: kept.id,
            kind: kept.kind,
            name: kept.name,
            preview: previewed(kept.kind) ? urls.create(file) : '',
            progress: 0,
            ready: false,
            file,
          });
        },
        (fraction) => {
          const item = find(id);
          if (item) {
            item.progress = fraction;
          }
        },
      ).then((done) => {
        const item = find(done.id);
        if (item) {
          item.ready = done.ready;
        }
      });
    } catch (error) {
      report(error, 'attachments.add');
      if (id !== '') {
        drop(id);
        attachments.remove({ chatId, id }).catch((failure: unknown) => report(failure, 'attachments.remove'));
      }
      void showToast(translate('attachments.composer.pickFailed', { name: file.name }));
    }
  }

  /** The picked files, handed over one after another in the order picked. */
  async function pick(files: Iterable<File>): Promise<void> {
    for (const file of [...files]) {
      await pickOne(file);
    }
  }

  /** The delete button: the core drops the file and its chunks. */
  async function remove(id: string): Promise<void> {
    drop(id);
    try {
      await attachments.remove({ chatId, id });
    } catch (error) {
      report(error, 'attachments.remove');
    }
  }

  /** The editor's result replaces the attachment: the edited file is what is uploaded. */
  async function replace(id: string, file: File): Promise<boolean> {
    const item = find(id);
    if (!item) {
      return false;
    }
    if (item.preview !== '') {
      urls.revoke(item.preview);
    }
    item.preview = urls.create(file);
    item.file = file;
    item.ready = false;
    item.progress = 0;
    try {
      const done = await handOverReplacement(chatId, id, file, (fraction) => (item.progress = fraction));
      item.ready = done.ready;
      return true;
    } catch (error) {
      report(error, 'attachments.replace');
      void showToast(translate('attachments.composer.pickFailed', { name: file.name }));
      return false;
    }
  }

  /** The ids to send: only attachments whose every slice is with the core. */
  const readyIds = (): string[] => state.items.filter((item) => item.ready).map((item) => item.id);
  const handingOver = (): boolean => state.items.some((item) => !item.ready);

  /** After a send took them: the page's previews go (the core has dropped its list). */
  function sent(ids: string[]): void {
    for (const id of ids) {
      drop(id);
    }
  }

  /** The page goes for good: every preview address is revoked. */
  function dispose(): void {
    for (const item of state.items) {
      if (item.preview !== '') {
        urls.revoke(item.preview);
      }
    }
    state.items = [];
  }

  return { state, load, pick, remove, replace, readyIds, handingOver, sent, dispose };
}

export type ComposerAttachmentsModel = ReturnType<typeof createComposerAttachments>;
