// A stand-in for the core in screen tests: answers by method name, records the calls, and sends
// updates to the handlers screens registered.
//   vi.mock('@/core', async (importOriginal) => ({
//     ...(await importOriginal<typeof import('@/core')>()),
//     core: (await import('@/core/fakeCore.testing')).fakeCore.core,
//   }));
// Typed by the contracts like the real core: an answer for an undeclared method, or of the wrong
// shape, does not compile.
import type { CallOptions, CoreUpdates, MethodName, ParamsOf, ResultOf, Update, UpdateType } from '@/core';

export interface RecordedCall {
  method: string;
  params: Record<string, unknown>;
  signal?: AbortSignal;
}

export type Answer<M extends MethodName> = (params: ParamsOf<M>) => ResultOf<M> | Promise<ResultOf<M>>;

const calls: RecordedCall[] = [];
const byMethod = new Map<string, (params: never) => unknown>();
const answers = {
  set<M extends MethodName>(method: M, answer: Answer<M>): void {
    byMethod.set(method, answer);
  },
  clear(): void {
    byMethod.clear();
  },
};
const handlers = new Map<string, Set<(update: Update) => void>>();

export const fakeCore = {
  calls,
  answers,
  core: {
    async call<M extends MethodName>(method: M, params: ParamsOf<M>, options: CallOptions = {}): Promise<ResultOf<M>> {
      calls.push({ method, params: params as Record<string, unknown>, signal: options.signal });
      const answer = byMethod.get(method) as Answer<M> | undefined;
      if (!answer) {
        throw new Error(`unexpected call ${method}`);
      }
      return answer(params);
    },
    on<K extends UpdateType>(type: K, handler: (update: CoreUpdates[K]) => void): () => void {
      const set = handlers.get(type) ?? new Set();
      handlers.set(type, set);
      const entry = handler as unknown as (update: Update) => void;
      set.add(entry);
      return () => set.delete(entry);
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
    byMethod.clear();
    handlers.clear();
  },
};
