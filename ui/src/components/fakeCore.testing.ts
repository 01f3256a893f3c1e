// A stand-in for the core in screen tests: answers by method name, records the calls, and sends
// updates to the handlers screens registered.
//   vi.mock('@/core', async (importOriginal) => ({
//     ...(await importOriginal<typeof import('@/core')>()),
//     core: (await import('@/components/fakeCore.testing')).fakeCore.core,
//   }));
import type { Update } from '@/core';

export interface RecordedCall {
  method: string;
  params: Record<string, unknown>;
  signal?: AbortSignal;
}

type Answer = (params: Record<string, unknown>) => unknown;

const calls: RecordedCall[] = [];
const answers = new Map<string, Answer>();
const handlers = new Map<string, Set<(update: Update) => void>>();

export const fakeCore = {
  calls,
  answers,
  core: {
    async call(method: string, params: Record<string, unknown> = {}, options: { signal?: AbortSignal } = {}): Promise<unknown> {
      calls.push({ method, params, signal: options.signal });
      const answer = answers.get(method);
      if (!answer) {
        throw new Error(`unexpected call ${method}`);
      }
      return answer(params);
    },
    on(type: string, handler: (update: Update) => void): () => void {
      const set = handlers.get(type) ?? new Set();
      handlers.set(type, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  },
  /** Sends `update` to every handler of its type. */
  emit(update: Update): void {
    for (const handler of handlers.get(update.type) ?? []) {
      handler(update);
    }
  },
  listeners(type: string): number {
    return handlers.get(type)?.size ?? 0;
  },
  callsOf(method: string): RecordedCall[] {
    return calls.filter((call) => call.method === method);
  },
  reset(): void {
    calls.length = 0;
    answers.clear();
    handlers.clear();
  },
};
