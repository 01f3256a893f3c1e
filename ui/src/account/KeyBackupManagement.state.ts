// The key backup screen's state and actions over the core's keys.* methods. The core keeps the
// private key: the screen sees the public key, the flags and the last update, hands the core the
// text of a restore file, and asks it to write the backup file itself.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { isNoResult } from '@/core';
import { keys, onKeysReissueProgress, type KeyStatus } from '@/core/keys';
import type { ScreenSignal } from '@/app/screenLifecycle';

export type { KeyStatus } from '@/core/keys';

export const restoreFailedLabel = 'Error reading or parsing the file:';

export interface KeyBackupState {
  status: KeyStatus | null;
  loading: boolean;
  /** An action is running: the buttons wait for it. */
  busy: boolean;
  /** 0..1 while a reissue runs, null otherwise. */
  reissueProgress: number | null;
  /** Bumped when the switch must show the status again after a refused change. */
  switchRevision: number;
}

export function createKeyBackup(screen: ScreenSignal) {
  const state = reactive<KeyBackupState>({
    status: null,
    loading: true,
    busy: false,
    reissueProgress: null,
    switchRevision: 0,
  });

  // Failures go to the debug log; the screen keeps what it showed.
  function report(error: unknown, label: string): void {
    if (!isNoResult(error)) {
      debugLog(error instanceof Error ? error.message : error, label);
    }
  }

  async function run(label: string, action: () => Promise<void>): Promise<void> {
    state.busy = true;
    try {
      await action();
    } catch (error) {
      report(error, label);
    } finally {
      state.busy = false;
    }
  }

  async function load(): Promise<void> {
    state.loading = true;
    try {
      state.status = await keys.status({}, { signal: screen.signal });
    } catch (error) {
      report(error, 'keys.status');
    } finally {
      state.loading = false;
    }
  }

  function downloadBackup(): Promise<void> {
    return run('keys.downloadBackup', async () => {
      await keys.downloadBackup({}, { signal: screen.signal });
    });
  }

  /** The picked file's text goes to the core, which stores it only when it is the private key. */
  function restoreBackup(file: File): Promise<void> {
    return run(restoreFailedLabel, async () => {
      let text: string;
      try {
        text = await file.text();
      } catch (error) {
        debugLog(error instanceof Error ? error.message : error, restoreFailedLabel);
        return;
      }
      state.status = await keys.restoreBackup({ text }, { signal: screen.signal });
    });
  }

  function setBackup(enabled: boolean): Promise<void> {
    return run('keys.setBackup', async () => {
      try {
        state.status = await keys.setBackup({ enabled }, { signal: screen.signal });
      } catch (error) {
        state.switchRevision += 1; // the switch shows the status it had
        throw error;
      }
    });
  }

  function reissue(): Promise<void> {
    return run('keys.reissue', async () => {
      state.reissueProgress = 0;
      const stop = onKeysReissueProgress((update) => {
        state.reissueProgress = update.steps > 0 ? update.step / update.steps : 0;
      });
      try {
        state.status = await keys.reissue({}, { signal: screen.signal });
      } finally {
        stop();
        state.reissueProgress = null;
      }
    });
  }

  return { state, load, downloadBackup, restoreBackup, setBackup, reissue };
}

export type KeyBackup = ReturnType<typeof createKeyBackup>;
