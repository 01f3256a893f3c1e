// The UI's one way to the core. Screens call methods and listen to updates through this module
// (and the typed per-area modules next to it); they never touch the network or the disk.
import { RpcClient, type CallOptions, type Transport, type Update } from './rpc';
import { QtChannelTransport, WebSocketTransport, bridgeSocketUrl, hasQtChannel, takeBridgeSecret } from './transports';

export { CoreError, NoResult, isNoResult, type CallOptions, type Update } from './rpc';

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

export const core = {
  call<T = unknown>(method: string, params: object = {}, options: CallOptions = {}): Promise<T> {
    return instance().call<T>(method, params, options);
  },
  on<U extends Update = Update>(type: string, handler: (update: U) => void): () => void {
    return instance().on<U>(type, handler);
  },
};
