// JSON-RPC 2.0 client for the core. Requests go out as text messages over a transport; answers and
// `update` notifications come back the same way.

/** A call that ended quietly: cancelled, or nothing to do (for example no token). Not an error. */
export class NoResult extends Error {
  constructor() {
    super('no result');
    this.name = 'NoResult';
  }
}

/** A call the core answered with a failure; `status` and `body` come from the service when there were any. */
export class CoreError extends Error {
  readonly code: number;
  readonly status: number;
  readonly body: unknown;

  constructor(code: number, message: string, status = 0, body: unknown = null) {
    super(message);
    this.name = 'CoreError';
    this.code = code;
    this.status = status;
    this.body = body;
  }
}

export function isNoResult(reason: unknown): reason is NoResult {
  return reason instanceof NoResult;
}

/** The core's error code for a call that ended without a result. */
export const NO_RESULT_CODE = -32800;

export interface Transport {
  send(text: string): void;
  /** Registers the one receiver of incoming texts. */
  onMessage(receiver: (text: string) => void): void;
}

export interface Update {
  type: string;
  [field: string]: unknown;
}

export interface CallOptions {
  signal?: AbortSignal;
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
  detach: () => void;
}

interface ResponseMessage {
  id?: number | string | null;
  result?: unknown;
  error?: { code: number; message: string; data?: { status?: number; body?: unknown } };
  method?: string;
  params?: unknown;
}

export class RpcClient {
  private nextId = 1;
  private closed = false;
  private readonly pending = new Map<number, Pending>();
  private readonly handlers = new Map<string, Set<(update: Update) => void>>();

  constructor(private readonly transport: Transport) {
    transport.onMessage((text) => this.receive(text));
  }

  call<T = unknown>(method: string, params: object = {}, options: CallOptions = {}): Promise<T> {
    const { signal } = options;
    if (signal?.aborted || this.closed) {
      return Promise.reject(new NoResult());
    }
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      const onAbort = () => {
        this.settle(id)?.reject(new NoResult());
        this.transport.send(JSON.stringify({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id } }));
      };
      signal?.addEventListener('abort', onAbort, { once: true });
      this.pending.set(id, {
        resolve: resolve as (value: unknown) => void,
        reject,
        detach: () => signal?.removeEventListener('abort', onAbort),
      });
      this.transport.send(JSON.stringify({ jsonrpc: '2.0', id, method, params }));
    });
  }

  /** Calls `handler` for every update of `type`; returns the function that stops it. */
  on<U extends Update = Update>(type: string, handler: (update: U) => void): () => void {
    let set = this.handlers.get(type);
    if (!set) {
      set = new Set();
      this.handlers.set(type, set);
    }
    const entry = handler as (update: Update) => void;
    set.add(entry);
    return () => set.delete(entry);
  }

  /** The connection to the core is gone: every waiting and later call ends quietly. */
  close(): void {
    this.closed = true;
    for (const id of [...this.pending.keys()]) {
      this.settle(id)?.reject(new NoResult());
    }
  }

  private settle(id: number): Pending | undefined {
    const entry = this.pending.get(id);
    if (entry) {
      this.pending.delete(id);
      entry.detach();
    }
    return entry;
  }

  private receive(text: string): void {
    let message: ResponseMessage;
    try {
      message = JSON.parse(text) as ResponseMessage;
    } catch {
      return;
    }
    if (message.method === 'update') {
      this.dispatchUpdate(message.params as Update);
      return;
    }
    if (typeof message.id !== 'number') {
      return;
    }
    const entry = this.settle(message.id);
    if (!entry) {
      return; // already cancelled here
    }
    if (message.error) {
      const { code, message: text, data } = message.error;
      entry.reject(code === NO_RESULT_CODE ? new NoResult() : new CoreError(code, text, data?.status ?? 0, data?.body ?? null));
    } else {
      entry.resolve(message.result);
    }
  }

  private dispatchUpdate(update: Update | undefined): void {
    if (!update || typeof update.type !== 'string') {
      return;
    }
    for (const handler of [...(this.handlers.get(update.type) ?? [])]) {
      handler(update);
    }
  }
}
