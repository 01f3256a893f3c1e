// The UI's one way to the core. Screens call methods and listen to updates through this module
// (and the typed per-area modules next to it); they never touch the network or the disk.
import type { CoreMethods, CoreUpdates } from './generated';
import { RpcClient, type CallOptions, type Transport, type Update } from './rpc';
import { QtChannelTransport, WebSocketTransport, bridgeSocketUrl, hasQtChannel, takeBridgeSecret } from './transports';

export { CoreError, NoResult, isNoResult, type CallOptions, type Update } from './rpc';
export type { CoreMethods, CoreUpdates } from './generated';

/** A method the core's contracts declare (core/<area>/<area>.contract.json). */
export type MethodName = keyof CoreMethods;
export type ParamsOf<M extends MethodName> = CoreMethods[M]['params'];
export type ResultOf<M extends MethodName> = CoreMethods[M]['result'];
export type UpdateType = keyof CoreUpdates;

let client: RpcClient | undefined;

function createTransport(onClose: () => void): Transport {
  if (hasQtChannel()) {
    return new QtChannelTransport();
  }
  const url = bridgeSocketUrl(window.location, import.meta.env.VITE_CORE_BRIDGE_URL, takeBridgeSecret());
  return new WebSocketTransport(url, onClose);
}

function instance(): RpcClient {
  client ??= new RpcClient(createTransport(() => client?.close()));
  return client;
}

/**
 * The bridge, typed by the contracts: only declared methods and updates exist here. Screens call
 * the per-area wrappers (`@/core/account`, `@/core/keys`, ...), which call this.
 */
export const core = {
  call<M extends MethodName>(method: M, params: ParamsOf<M>, options: CallOptions = {}): Promise<ResultOf<M>> {
    return instance().call<ResultOf<M>>(method, params as object, options);
  },
  on<K extends UpdateType>(type: K, handler: (update: CoreUpdates[K]) => void): () => void {
    return instance().on(type, handler as unknown as (update: Update) => void);
  },
};
