import { describe, expect, it, vi } from 'vitest';

interface FakeToast {
  message: string;
  present: ReturnType<typeof vi.fn>;
  dismiss: ReturnType<typeof vi.fn>;
  onDidDismiss: () => Promise<void>;
}
const created: FakeToast[] = [];
vi.mock('@ionic/core/components/ion-toast.js', () => ({ defineCustomElement: () => {} }));
vi.mock('@ionic/core/components', () => ({
  toastController: {
    create: vi.fn(async ({ message }: { message: string }) => {
      let dismissed: () => void = () => {};
      const toast: FakeToast = {
        message,
        present: vi.fn(async () => {}),
        dismiss: vi.fn(async () => dismissed()),
        onDidDismiss: () => new Promise<void>((done) => (dismissed = done)),
      };
      created.push(toast);
      return toast;
    }),
  },
}));

const { showToast } = await import('./toasts');

describe('toasts', () => {
  it('show one at a time: a new notice puts the one still shown away', async () => {
    await showToast('first');
    await showToast('second');
    await showToast('third');
    expect(created.map((toast) => toast.message)).toEqual(['first', 'second', 'third']);
    expect(created.map((toast) => toast.dismiss.mock.calls.length)).toEqual([1, 1, 0]);
    expect(created.every((toast) => toast.present.mock.calls.length === 1)).toBe(true);
  });
});
