import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const calls: { method: string; params: unknown }[] = [];
let answers: Record<string, unknown> = {};
vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: {
    call: vi.fn(async (method: string, params: unknown) => {
      calls.push({ method, params });
      const answer = answers[method];
      if (answer instanceof Error) {
        throw answer;
      }
      return answer;
    }),
    on: vi.fn(() => () => {}),
  },
}));
const logged: string[] = [];
vi.mock('./debugLog', () => ({ debugLog: vi.fn((_value: unknown, label = '') => logged.push(label)) }));

const config = {
  applicationId: '0f0e0d0c-1111-2222-3333-444455556666',
  sdkUrl: 'https://push.example/sdk/v16/page.js',
  serviceWorkerPath: 'OneSignalSDKWorker.js',
  allowLocalhostAsSecureOrigin: true,
};

// A stand-in for the SDK: records what the client asks of it, and the listeners it adds.
function fakeSdk(failing: { login?: boolean } = {}) {
  const listeners = new Map<string, (event: unknown) => void>();
  const steps: string[] = [];
  const sdk = {
    init: vi.fn(async (options: unknown) => {
      steps.push(`init ${JSON.stringify(options)}`);
    }),
    login: vi.fn(async (id: string) => {
      steps.push(`login ${id}`);
      if (failing.login) {
        throw new Error('login refused');
      }
    }),
    logout: vi.fn(async () => {
      steps.push('logout');
    }),
    Notifications: { addEventListener: (event: string, listener: (event: unknown) => void) => listeners.set(event, listener) },
  };
  return { sdk, listeners, steps };
}

type PushWindow = Window & { OneSignalDeferred?: Array<(sdk: unknown) => Promise<void> | void> };

// The page script, as it would run once loaded: it takes the queued functions.
async function runSdk(sdk: unknown): Promise<void> {
  for (const queued of (window as PushWindow).OneSignalDeferred ?? []) {
    await queued(sdk);
  }
}

function sdkScript(): HTMLScriptElement | null {
  return document.head.querySelector(`script[src="${config.sdkUrl}"]`);
}

async function freshPush() {
  vi.resetModules();
  return import('./push');
}

describe('push service', () => {
  beforeEach(() => {
    calls.length = 0;
    logged.length = 0;
    answers = { 'push.config': config };
    delete (window as PushWindow).OneSignalDeferred;
    document.head.innerHTML = '';
  });
  afterEach(() => vi.clearAllMocks());

  it('loads the SDK once and initialises it with the application id, the worker and localhost allowed', async () => {
    const push = await freshPush();
    const installed = push.installPush(() => {});
    void push.installPush(() => {});
    await vi.waitFor(() => expect(sdkScript()).not.toBeNull());
    expect(document.head.querySelectorAll('script')).toHaveLength(1);
    const { sdk, listeners, steps } = fakeSdk();
    await runSdk(sdk);
    await installed;
    expect(steps).toEqual([
      `init ${JSON.stringify({ appId: config.applicationId, serviceWorkerPath: 'OneSignalSDKWorker.js', allowLocalhostAsSecureOrigin: true })}`,
    ]);
    expect([...listeners.keys()].sort()).toEqual(['click', 'dismiss', 'permissionPromptDisplay']);
    expect(calls.filter((call) => call.method === 'push.config')).toHaveLength(1);
  });

  it('signs the identity out and then in with the user name, and out again', async () => {
    const push = await freshPush();
    const installed = push.installPush(() => {});
    await vi.waitFor(() => expect(sdkScript()).not.toBeNull());
    const { sdk, steps } = fakeSdk();
    await runSdk(sdk);
    await installed;
    await push.pushSignIn('alice');
    await push.pushSignOut();
    expect(steps.slice(1)).toEqual(['logout', 'login alice', 'logout']);
    expect(logged).toEqual([]);
  });

  it('without network the client runs on: identity calls only log their failure', async () => {
    const push = await freshPush();
    const installed = push.installPush(() => {});
    await vi.waitFor(() => expect(sdkScript()).not.toBeNull());
    sdkScript()!.dispatchEvent(new Event('error'));
    await expect(installed).resolves.toBeUndefined();
    await expect(push.pushSignIn('alice')).resolves.toBeUndefined();
    await expect(push.pushSignOut()).resolves.toBeUndefined();
    expect(logged).toEqual(['Push service unavailable', 'Push sign-in failed', 'Push sign-out failed']);
  });

  it('a refused sign-in is logged, not thrown', async () => {
    const push = await freshPush();
    const installed = push.installPush(() => {});
    await vi.waitFor(() => expect(sdkScript()).not.toBeNull());
    await runSdk(fakeSdk({ login: true }).sdk);
    await installed;
    await expect(push.pushSignIn('alice')).resolves.toBeUndefined();
    expect(logged).toEqual(['Push sign-in failed']);
  });

  it('a build without an application id loads nothing', async () => {
    answers['push.config'] = { ...config, applicationId: '' };
    const push = await freshPush();
    await push.installPush(() => {});
    expect(document.head.querySelectorAll('script')).toHaveLength(0);
    await push.pushSignIn('alice');
    expect(logged).toEqual(['Push service unavailable', 'Push sign-in failed']);
  });

  it('is harmless when nothing was installed', async () => {
    const push = await freshPush();
    await expect(push.pushSignOut()).resolves.toBeUndefined();
    expect(logged).toEqual(['Push sign-out failed']);
  });
});

describe('push notification clicks', () => {
  beforeEach(() => {
    calls.length = 0;
    logged.length = 0;
  });

  it.each([
    [
      'a button of a notification',
      { notification: { additionalData: { notificationType: 'new_message', chat_id: 42 } }, result: { actionId: 'go' } },
      { actionId: 'go', data: { notificationType: 'new_message', chat_id: 42 } },
    ],
    ['the notification itself', { notification: { additionalData: { a: 1 } }, result: {} }, { data: { a: 1 } }],
    ['no additional data', { notification: {} }, { data: null }],
    ['an event given as text', '{"notification": ', { data: '{"notification": ' }],
  ])('%s goes to the core as it is', async (_name, event, params) => {
    const push = await freshPush();
    answers = { 'push.click': { effect: 'none' } };
    await push.handlePushClick(event, () => {});
    expect(calls).toEqual([{ method: 'push.click', params }]);
  });

  it('a link answer goes to the push-link holder; other answers and failures do not', async () => {
    const push = await freshPush();
    const setPnLink = vi.fn();
    answers = { 'push.click': { effect: 'link', link: '/chats/chat/42#7' } };
    await push.handlePushClick({ notification: { additionalData: {} } }, setPnLink);
    answers = { 'push.click': { effect: 'markRead' } };
    await push.handlePushClick({ notification: { additionalData: {} } }, setPnLink);
    answers = { 'push.click': new Error('Request failed with status code 404') };
    await push.handlePushClick({ notification: { additionalData: {} } }, setPnLink);
    expect(setPnLink.mock.calls).toEqual([['/chats/chat/42#7']]);
    expect(logged).toEqual(['Push notification click failed']);
  });

  it('a click through the SDK reaches the holder', async () => {
    answers = { 'push.config': config, 'push.click': { effect: 'link', link: '/calls' } };
    delete (window as PushWindow).OneSignalDeferred;
    document.head.innerHTML = '';
    const push = await freshPush();
    const setPnLink = vi.fn();
    const installed = push.installPush(setPnLink);
    await vi.waitFor(() => expect(sdkScript()).not.toBeNull());
    const { sdk, listeners } = fakeSdk();
    await runSdk(sdk);
    await installed;
    listeners.get('click')!({ notification: { additionalData: { notificationType: 'missed_call' } } });
    await vi.waitFor(() => expect(setPnLink).toHaveBeenCalledWith('/calls'));
  });
});
