// The end of a session: the sign-out steps of /logout and the wipe of /out.
import { session } from '@/core/account';
import { media } from '@/core/media';
import { debugLog } from './debugLog';
import { pushHooks } from './pushHooks';

export interface SignOutProgress {
  value: number;
  buffer: number;
}

/**
 * Signs out at the service, then removes every stored key and loads /out as a new page. A failing
 * sign-out at the service stops here, before anything is wiped: the error is thrown.
 */
export async function signOut(
  report: (progress: SignOutProgress) => void,
  loadPage: (path: string) => void = (path) => window.location.assign(path),
): Promise<void> {
  report({ value: 0, buffer: 0.1 });
  await session.signOut();
  report({ value: 0.45, buffer: 0.55 });
  await session.removeEveryKey();
  report({ value: 0.75, buffer: 0.85 });
  report({ value: 1, buffer: 1 });
  loadPage('/out');
}

async function step(label: string, work: () => unknown): Promise<void> {
  try {
    await work();
  } catch (error) {
    debugLog(error, label);
  }
}

async function deleteIndexedDatabases(): Promise<void> {
  const databases = typeof indexedDB.databases === 'function' ? await indexedDB.databases() : [];
  await Promise.all(
    databases
      .map((database) => database.name)
      .filter((name): name is string => !!name)
      .map(
        (name) =>
          new Promise<void>((resolve) => {
            const request = indexedDB.deleteDatabase(name);
            request.onsuccess = request.onerror = request.onblocked = () => resolve();
          }),
      ),
  );
}

/**
 * Wipes everything the session left, in this order: the store's keys, the media cache, the
 * browser-side local storage, every indexed database, the session storage, the store as a whole,
 * the device id. Each step runs even when an earlier one failed. Then a history entry for /out
 * and the push identity's sign-out.
 */
export async function wipeSession(): Promise<void> {
  await step('Removing the stored keys failed', () => session.removeEveryKey());
  await step('Clearing the media cache failed', () => media.clearCache());
  await step('Clearing the local storage failed', () => window.localStorage.clear());
  await step('Deleting the indexed databases failed', deleteIndexedDatabases);
  await step('Clearing the session storage failed', () => window.sessionStorage.clear());
  await step('Clearing the store failed', () => session.clearStore());
  await step('Forgetting the device id failed', () => session.forgetDevice());
  window.history.pushState(window.history.state, '', '/out');
  await step('Push sign-out failed', () => pushHooks.signOut());
}
