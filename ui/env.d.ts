/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** WebSocket address of the core's development server, when the UI is not served by it. */
  readonly VITE_CORE_BRIDGE_URL?: string;
  /** https address of the presentation video on the welcome page. */
  readonly VITE_PRESENTATION_VIDEO_URL?: string;
  /** https address of the service's help centre. */
  readonly VITE_HELP_CENTER_URL?: string;
  /** https address of the service's privacy policy. */
  readonly VITE_PRIVACY_POLICY_URL?: string;
}
