// The composer's content check: its text goes to the core's check (contentCheck.check) once typing
// pauses and again before every send. A "deny" sets the check status and the denied flag, which
// keep the text from being sent (Enter and the send buttons) until the text changes; every change
// clears the flag. Each submission carries its own id and its answer is taken only for that
// submission's text, so an answer can never stand for another text. A check that fails answers nothing and
// leaves the status as it was.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { contentCheck, type ContentCheckCheckResult } from '@/core/contentCheck';
import { plainText } from './messageHtml';

export type CheckStatus = ContentCheckCheckResult['verdict'];

export const checkDelayMilliseconds = 400;
export const statusLogLabel = '🧠 Нейросеть вернула статус:';

export interface ContentCheckState {
  status: CheckStatus;
  /** The text was denied and has not changed since. */
  denied: boolean;
}

/** What is checked of the composer's HTML: its words, line breaks kept as breaks. */
export function checkedText(html: string): string {
  return plainText(html.replace(/<br\s*\/?>/gi, '\n'));
}

export function createContentCheck(screen: ScreenSignal) {
  const state = reactive<ContentCheckState>({ status: 'allow', denied: false });
  let lastId = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  function cancelPending(): void {
    clearTimeout(timer);
    timer = undefined;
  }

  /**
   * The verdict on `html` when the core answered this very submission; null otherwise. The
   * composer's status and flag follow it only while no later text was submitted or typed.
   */
  async function submit(html: string): Promise<CheckStatus | null> {
    lastId += 1;
    const id = lastId;
    try {
      const answer = await contentCheck.check({ id, text: checkedText(html) }, { signal: screen.signal });
      if (answer.id !== id) {
        return null;
      }
      if (id === lastId) {
        state.status = answer.verdict;
        state.denied = answer.verdict === 'deny';
        debugLog(state.status, statusLogLabel);
      }
      return answer.verdict;
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'contentCheck.check');
      }
      return null;
    }
  }

  /** Every change of the composer's text: the denied flag clears, the text is checked once typing pauses. */
  function changed(html: string): void {
    state.denied = false;
    // An answer still on its way is for the text before this change.
    lastId += 1;
    cancelPending();
    timer = setTimeout(() => {
      timer = undefined;
      void submit(html);
    }, checkDelayMilliseconds);
  }

  /**
   * Checks `html` before it is sent: true when it may go. The verdict is the one on `html` itself,
   * even when the composer's text changes while it is asked. A denied text that has not changed is
   * not asked again.
   */
  async function allowsSending(html: string): Promise<boolean> {
    cancelPending();
    if (state.denied) {
      return false;
    }
    const verdict = await submit(html);
    return (verdict ?? state.status) === 'allow';
  }

  /** The screen is left: no check starts afterwards. */
  function stop(): void {
    cancelPending();
  }

  return { state, changed, allowsSending, stop };
}
