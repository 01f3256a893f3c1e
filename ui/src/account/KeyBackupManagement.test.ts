import { IonicVue } from '@ionic/vue';
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as debugLog from '@/app/debugLog';
import { createAppI18n } from '@/app/i18n';
import { CoreError, type Update } from '@/core';
import KeyBackupManagement from './KeyBackupManagement.vue';
import type { KeyStatus } from './KeyBackupManagement.state';

const calls: { method: string; params: Record<string, unknown>; signal?: AbortSignal }[] = [];
const answers = new Map<string, (params: Record<string, unknown>) => unknown>();
const updateHandlers = new Map<string, Set<(update: Update) => void>>();

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: {
    call: vi.fn(async (method: string, params: Record<string, unknown>, options: { signal?: AbortSignal } = {}) => {
      calls.push({ method, params, signal: options.signal });
      const answer = answers.get(method);
      if (!answer) {
        throw new Error(`unexpected call ${method}`);
      }
      return answer(params);
    }),
    on: vi.fn((type: string, handler: (update: Update) => void) => {
      const set = updateHandlers.get(type) ?? new Set();
      updateHandlers.set(type, set);
      set.add(handler);
      return () => set.delete(handler);
    }),
  },
}));

vi.mock('@/app/useScreenLifecycle', async () => (await import('@/app/screenLifecycle.testing')).enteredOnMount);

const publicKey = '{"alg":"RSA-OAEP-256","e":"AQAB","ext":true,"key_ops":["encrypt"],"kty":"RSA","n":"x"}';
const held: KeyStatus = {
  deviceKey: true,
  publicKey,
  fingerprint: 'ab'.repeat(32),
  privateKey: true,
  backupOnServer: true,
  lastUpdated: 1709251199,
  lastUpdatedLabel: '29.02.2024 23:59:59',
};
const missing: KeyStatus = {
  ...held,
  publicKey: null,
  fingerprint: null,
  privateKey: false,
  backupOnServer: false,
};

const functioning = 'Successfully functioning. Last update: 29.02.2024 23:59:59';
const missingText = 'Not generated, something went wrong. Please, logout and login again.';

async function mountScreen(status: KeyStatus) {
  answers.set('keys.status', () => status);
  const wrapper = mount(KeyBackupManagement, { global: { plugins: [IonicVue, createAppI18n()] } });
  await flushPromises();
  return wrapper;
}

type Screen = Awaited<ReturnType<typeof mountScreen>>;

// Ionic's scoped elements answer textContent with their slotted text only: read the DOM's own.
const domText = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent')?.get as (this: Node) => string;
const text = (wrapper: Screen, id: string) => domText.call(wrapper.get(`[data-testid="${id}"]`).element).trim();
// Ionic's inputs take their state as properties.
const property = (wrapper: Screen, id: string, name: string) =>
  (wrapper.get(`[data-testid="${id}"]`).element as unknown as Record<string, unknown>)[name];
const disabled = (wrapper: Screen, id: string) => property(wrapper, id, 'disabled') === true;

describe('key backup management', () => {
  let logged: [unknown, string | undefined][];

  beforeEach(() => {
    calls.length = 0;
    answers.clear();
    updateHandlers.clear();
    logged = [];
    vi.spyOn(debugLog, 'debugLog').mockImplementation((value, label) => void logged.push([value, label]));
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('shows the keys, the last update, the backup switch and the enabled reissue when a private key is held', async () => {
    const wrapper = await mountScreen(held);
    expect(wrapper.text()).toContain('Key Backup Management');
    expect(text(wrapper, 'device-key-status')).toBe('Successfully generating on the fly during the current session.');
    expect(text(wrapper, 'public-key-status')).toBe(functioning);
    expect(text(wrapper, 'private-key-status')).toBe(functioning);
    expect(property(wrapper, 'public-key-text', 'value')).toBe(publicKey);
    expect(text(wrapper, 'download-backup')).toBe('Download backup');
    expect(wrapper.find('[data-testid="restore-backup"]').exists()).toBe(false);
    expect(wrapper.text()).toContain('User key security and backup');
    expect(wrapper.text()).toContain('Store a backup copy of the private key on Corvexa servers');
    expect(wrapper.text()).toContain('Upon disabling, the key will be immediately removed from our database');
    expect(property(wrapper, 'backup-switch', 'checked')).toBe(true);
    expect(wrapper.text()).toContain('Key rotation');
    expect(disabled(wrapper, 'reissue-keys')).toBe(false);
  });

  it('shows the missing texts, the restore button and no switch when no private key is held', async () => {
    const wrapper = await mountScreen(missing);
    expect(text(wrapper, 'public-key-status')).toBe(missingText);
    expect(text(wrapper, 'private-key-status')).toBe(missingText);
    expect(wrapper.find('[data-testid="public-key-text"]').exists()).toBe(false);
    expect(text(wrapper, 'restore-backup')).toBe('Restore from backup');
    expect(wrapper.get('[data-testid="restore-backup-file"]').attributes('accept')).toBe('.txt');
    expect(wrapper.find('[data-testid="backup-switch"]').exists()).toBe(false);
    expect(wrapper.text()).not.toContain('User key security and backup');
    expect(disabled(wrapper, 'reissue-keys')).toBe(true);

    const noDevice = await mountScreen({ ...missing, deviceKey: false });
    expect(text(noDevice, 'device-key-status')).toBe(missingText);
  });

  it('hands the picked file to the core, resets the picker, and shows the restored keys', async () => {
    const wrapper = await mountScreen(missing);
    answers.set('keys.restoreBackup', () => held);
    const input = wrapper.get('[data-testid="restore-backup-file"]');
    const element = input.element as HTMLInputElement;
    const file = new File(['{"kty":"RSA","d":"secret"}'], 'private_key.txt', { type: 'text/plain' });
    Object.defineProperty(element, 'files', { value: [file], configurable: true });
    let cleared = false;
    Object.defineProperty(element, 'value', {
      get: () => (cleared ? '' : 'C:\\fakepath\\private_key.txt'),
      set: (value: string) => (cleared = value === ''),
      configurable: true,
    });

    await input.trigger('change');
    await flushPromises();

    expect(calls.at(-1)).toMatchObject({ method: 'keys.restoreBackup', params: { text: '{"kty":"RSA","d":"secret"}' } });
    expect(cleared).toBe(true);
    expect(text(wrapper, 'private-key-status')).toBe(functioning);
  });

  it('keeps what it showed when the core refuses the file, logging why', async () => {
    const wrapper = await mountScreen(missing);
    answers.set('keys.restoreBackup', () => {
      throw new CoreError(-32000, 'the file does not hold a JSON object');
    });
    const element = wrapper.get('[data-testid="restore-backup-file"]').element as HTMLInputElement;
    Object.defineProperty(element, 'files', { value: [new File(['not json'], 'x.txt')], configurable: true });
    await wrapper.get('[data-testid="restore-backup-file"]').trigger('change');
    await flushPromises();

    expect(text(wrapper, 'private-key-status')).toBe(missingText);
    expect(logged).toContainEqual(['the file does not hold a JSON object', 'Error reading or parsing the file:']);
  });

  it('switching the backup off asks the core, and a refused switch shows the stored state again', async () => {
    const wrapper = await mountScreen(held);
    answers.set('keys.setBackup', (params) => ({ ...held, backupOnServer: params.enabled, savedFile: true }));
    wrapper.get('ion-toggle').element.dispatchEvent(new CustomEvent('ionChange', { detail: { checked: false } }));
    await flushPromises();
    expect(calls.at(-1)).toMatchObject({ method: 'keys.setBackup', params: { enabled: false } });
    expect(property(wrapper, 'backup-switch', 'checked')).toBe(false);

    answers.set('keys.setBackup', () => {
      throw new CoreError(-32000, 'Request failed with status code 500', 500);
    });
    const before = wrapper.get('[data-testid="backup-switch"]').element;
    wrapper.get('ion-toggle').element.dispatchEvent(new CustomEvent('ionChange', { detail: { checked: true } }));
    await flushPromises();
    const after = wrapper.get('[data-testid="backup-switch"]');
    expect(after.element).not.toBe(before); // drawn again from the status
    expect((after.element as unknown as { checked: boolean }).checked).toBe(false);
    expect(logged.at(-1)).toEqual(['Request failed with status code 500', 'keys.setBackup']);
  });

  it('the download button asks the core to write the file', async () => {
    const wrapper = await mountScreen(held);
    answers.set('keys.downloadBackup', () => ({ saved: true }));
    await wrapper.get('[data-testid="download-backup"]').trigger('click');
    await flushPromises();
    expect(calls.at(-1)?.method).toBe('keys.downloadBackup');
  });

  it('reissue shows a progress bar through every step, then the new keys', async () => {
    const wrapper = await mountScreen(held);
    let finish: (status: KeyStatus) => void = () => {};
    answers.set('keys.reissue', () => new Promise<KeyStatus>((resolve) => (finish = resolve)));

    await wrapper.get('[data-testid="reissue-keys"]').trigger('click');
    await flushPromises();
    const progress = () => wrapper.find('[data-testid="key-reissue-progress"]');
    const progressValue = () => property(wrapper, 'key-reissue-progress', 'value');
    expect(progressValue()).toBe(0);
    expect(disabled(wrapper, 'reissue-keys')).toBe(true);
    for (let step = 1; step <= 6; step += 1) {
      for (const handler of updateHandlers.get('keys.reissueProgress') ?? []) {
        handler({ type: 'keys.reissueProgress', step, steps: 6 });
      }
      await flushPromises();
      expect(progressValue()).toBeCloseTo(step / 6);
    }

    const renewed = { ...held, publicKey: '{"n":"new"}', lastUpdatedLabel: '01.03.2024 10:00:00' };
    finish(renewed);
    await flushPromises();
    expect(progress().exists()).toBe(false);
    expect(updateHandlers.get('keys.reissueProgress')?.size).toBe(0);
    expect(property(wrapper, 'public-key-text', 'value')).toBe('{"n":"new"}');
    expect(text(wrapper, 'public-key-status')).toBe('Successfully functioning. Last update: 01.03.2024 10:00:00');
  });

  it('leaving the screen cancels its calls', async () => {
    const wrapper = await mountScreen(held);
    const signal = calls[0]?.signal;
    expect(signal?.aborted).toBe(false);
    wrapper.unmount();
    expect(signal?.aborted).toBe(true);
  });
});
