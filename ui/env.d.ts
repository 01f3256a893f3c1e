/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** WebSocket address of the core's development server, when the UI is not served by it. */
  readonly VITE_CORE_BRIDGE_URL?: string;
  /** https address of the presentation video on the welcome page. */
  readonly VITE_PRESENTATION_VIDEO_URL?: string;
}
