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
  /** https address of the service's website; the about screen's downloads are below it. */
  readonly VITE_WEBSITE_URL?: string;
  /** The maker's support e-mail address. */
  readonly VITE_SUPPORT_EMAIL?: string;
  /** https address of the service's public status page. */
  readonly VITE_STATUS_PAGE_URL?: string;
}
