// The push service's web SDK: loaded at start with the settings the core gives, the signed-in
// user's push identity, and notification clicks handed to the core, whose answer may be a link for
// the push-link holder. Without network (or without an application id in this build) the SDK is
// simply absent: identity calls log their failure and the rest of the client runs on.
import { isNoResult } from '@/core';
import { push, type PushClickResult, type PushConfigResult } from '@/core/push';
import { debugLog } from './debugLog';

type PushConfig = PushConfigResult;

/** The part of the SDK the client uses. */
export interface PushSdk {
  init(options: { appId: string; serviceWorkerPath: string; allowLocalhostAsSecureOrigin: boolean }): Promise<void>;
  login(externalId: string): Promise<void>;
  logout(): Promise<void>;
  Notifications: { addEventListener(event: string, listener: (event: unknown) => void): void };
}

/** The SDK's page script runs the functions queued here once it has loaded. */
type PushQueue = Array<(sdk: PushSdk) => void | Promise<void>>;
type PushWindow = Window & { OneSignalDeferred?: PushQueue };

export type PushClickAnswer = PushClickResult;

let sdkReady: Promise<PushSdk> | null = null;

/** The core's parameters for a click: the button and the notification's additional data (text goes as it is). */
export function clickParams(event: unknown): { actionId?: string; data: unknown } {
  if (typeof event === 'string') {
    return { data: event };
  }
  const click = event as { notification?: { additionalData?: unknown }; result?: { actionId?: string } } | null;
  const actionId = click?.result?.actionId;
  return { ...(actionId ? { actionId } : {}), data: click?.notification?.additionalData ?? null };
}

export async function handlePushClick(event: unknown, setPnLink: (path: string) => unknown): Promise<void> {
  try {
    const answer = await push.click(clickParams(event));
    if (answer.effect === 'link' && answer.link) {
      await setPnLink(answer.link);
    }
  } catch (error) {
    if (!isNoResult(error)) {
      debugLog(error, 'Push notification click failed');
    }
  }
}

function loadSdk(config: PushConfig, setPnLink: (path: string) => unknown, win: PushWindow): Promise<PushSdk> {
  return new Promise<PushSdk>((resolve, reject) => {
    win.OneSignalDeferred = win.OneSignalDeferred ?? [];
    win.OneSignalDeferred.push(async (sdk) => {
      try {
        await sdk.init({
          appId: config.applicationId,
          serviceWorkerPath: config.serviceWorkerPath,
          allowLocalhostAsSecureOrigin: config.allowLocalhostAsSecureOrigin,
        });
        sdk.Notifications.addEventListener('click', (event) => void handlePushClick(event, setPnLink));
        sdk.Notifications.addEventListener('permissionPromptDisplay', () => {});
        sdk.Notifications.addEventListener('dismiss', () => {});
        resolve(sdk);
      } catch (error) {
        reject(error);
      }
    });
    const script = win.document.createElement('script');
    script.src = config.sdkUrl;
    script.defer = true;
    script.addEventListener('error', () => reject(new Error(`The push service's SDK could not be loaded from ${config.sdkUrl}`)));
    win.document.head.appendChild(script);
  });
}

async function start(setPnLink: (path: string) => unknown, win: PushWindow): Promise<PushSdk> {
  const config = await push.config();
  if (!config.applicationId) {
    throw new Error('This build has no push application id');
  }
  return loadSdk(config, setPnLink, win);
}

/**
 * Loads and initialises the SDK (once; later calls do nothing) and forwards notification clicks to
 * the core, handing links to `setPnLink`. Never throws: a failure is written to the debug log.
 */
export function installPush(setPnLink: (path: string) => unknown, win: Window = window): Promise<void> {
  if (!sdkReady) {
    sdkReady = start(setPnLink, win as PushWindow);
    sdkReady.catch((error: unknown) => debugLog(error, 'Push service unavailable'));
  }
  return sdkReady.then(
    () => undefined,
    () => undefined,
  );
}

async function withSdk(label: string, use: (sdk: PushSdk) => Promise<void>): Promise<void> {
  try {
    if (!sdkReady) {
      throw new Error('The push service is not installed');
    }
    await use(await sdkReady);
  } catch (error) {
    debugLog(error, label);
  }
}

/** Signs the push identity out, then in as `username`. Errors are only logged. */
export function pushSignIn(username: string): Promise<void> {
  return withSdk('Push sign-in failed', async (sdk) => {
    await sdk.logout();
    await sdk.login(username);
  });
}

/** Signs the push identity out. Errors are only logged. */
export function pushSignOut(): Promise<void> {
  return withSdk('Push sign-out failed', (sdk) => sdk.logout());
}
