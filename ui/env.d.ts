/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** WebSocket address of the core's development server, when the UI is not served by it. */
  readonly VITE_CORE_BRIDGE_URL?: string;
}
