// The chat list's state over the core's chats.list: the stored lists first ("none"), every list
// fetched again on each poll and pull ("full"). The core decides the segments, their order, their
// rows and menus; this module keeps what it answered, the segment shown, and the unread chats for
// the keyboard's next/previous. A change made here (a menu action) outdates every list answer
// already on its way: such an answer may predate the change and is dropped.
import { computed, reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chats, type ChatList, type ChatRow, type ChatSegment } from '@/core/chats';
import { runChatAction, type ActionName, type Refresh } from './chatActions';

export const pollMilliseconds = 10_000;
export const placeholderRows = 15;

export type SegmentName = ChatSegment['segment'];
export type ReloadType = 'none' | 'full';

export interface ChatListState {
  list: ChatList | null;
  loaded: boolean;
  segment: SegmentName | null;
}

export interface ChatListOptions {
  /** Whether the address has a `tab` query parameter (the list opens on Public). */
  tab?: () => boolean;
}

/** Every row of the list once, in display order (a chat shown in two segments counts once). */
export function rowsInOrder(list: ChatList | null): ChatRow[] {
  const seen = new Set<string>();
  const rows: ChatRow[] = [];
  for (const segment of list?.segments ?? []) {
    for (const group of segment.groups) {
      for (const row of group.rows) {
        if (!seen.has(row.chatId)) {
          seen.add(row.chatId);
          rows.push(row);
        }
      }
    }
  }
  return rows;
}

/**
 * The chat with unread messages after (`step` 1) or before (`step` -1) `currentId` in `rows`,
 * wrapping around; null when no other chat has unread messages.
 */
export function nextUnread(rows: ChatRow[], currentId: string | null, step: 1 | -1): ChatRow | null {
  const count = rows.length;
  if (count === 0) {
    return null;
  }
  const at = currentId === null ? -1 : rows.findIndex((row) => row.chatId === currentId);
  const start = at === -1 ? (step === 1 ? -1 : count) : at;
  for (let offset = 1; offset <= count; offset += 1) {
    const row = rows[(((start + step * offset) % count) + count) % count];
    if (row && row.chatId !== currentId && row.badge > 0) {
      return row;
    }
  }
  return null;
}

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

export function createChatList(screen: ScreenSignal, options: ChatListOptions = {}) {
  const state = reactive<ChatListState>({ list: null, loaded: false, segment: null });
  let changes = 0;
  let loads = 0;

  const segments = computed(() => state.list?.segments ?? []);
  const shownSegment = computed(() => segments.value.find((segment) => segment.segment === state.segment) ?? null);
  const unreadOrder = computed(() => rowsInOrder(state.list));

  async function load(reload: ReloadType): Promise<void> {
    const changesBefore = changes;
    const load = ++loads;
    try {
      const answer = await chats.list({ reload, tab: options.tab?.() ?? false }, { signal: screen.signal });
      // A later load, or a change made meanwhile, has the newer word.
      if (changesBefore !== changes || load !== loads) {
        return;
      }
      state.list = answer;
      state.loaded = true;
      const names = answer.segments.map((segment) => segment.segment);
      if (state.segment === null || !names.includes(state.segment)) {
        state.segment = answer.initialSegment;
      }
    } catch (error) {
      report(error, `chats.list ${reload}`);
    }
  }

  function showSegment(segment: SegmentName): void {
    state.segment = segment;
  }

  /** Runs a row's menu entry and refreshes the list as the entry asks. */
  async function act(action: ActionName, row: ChatRow): Promise<Refresh> {
    const refresh = await runChatAction(action, row, screen);
    if (refresh === 'changed' || refresh === 'full') {
      changes += 1;
      await load(refresh === 'full' ? 'full' : 'none');
    }
    return refresh;
  }

  async function markAllAsRead(): Promise<void> {
    try {
      await chats.markAllAsRead({}, { signal: screen.signal });
      changes += 1;
      await load('full');
    } catch (error) {
      report(error, 'chats.markAllAsRead');
    }
  }

  return { state, segments, shownSegment, unreadOrder, load, showSegment, act, markAllAsRead };
}

export type ChatListModel = ReturnType<typeof createChatList>;
