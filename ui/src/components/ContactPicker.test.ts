import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PickerContact } from '@/core/chat_management';
import { fakeCore } from '@/core/fakeCore.testing';
import { createContactPicker, pickerSearchDelayMilliseconds } from './contactPicker.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const contact = (username: string, canAdd = true): PickerContact => ({ username, name: username.toUpperCase(), phones: [], emails: [], photo: '', canAdd });
const everyone = [contact('ann'), contact('bob'), contact('me', false), contact('carl', false)];

describe('contact picker', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('chatManagement.pickContacts', ({ term }) => ({
      hasContacts: true,
      contacts: everyone.filter((row) => row.name.toLowerCase().includes(term.toLowerCase())),
    }));
  });
  afterEach(() => vi.useRealTimers());

  it('lists everyone on opening and searches 100 ms after the last change, passing the excluded names', async () => {
    const excluded = ['carl'];
    const picker = createContactPicker({ signal: new AbortController().signal }, () => excluded);
    await picker.open();
    expect(picker.state.contacts).toHaveLength(4);
    picker.input('a');
    await vi.advanceTimersByTimeAsync(pickerSearchDelayMilliseconds - 1);
    picker.input('an');
    await vi.advanceTimersByTimeAsync(pickerSearchDelayMilliseconds - 1);
    expect(fakeCore.callsOf('chatManagement.pickContacts')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fakeCore.callsOf('chatManagement.pickContacts').map((call) => call.params)).toEqual([
      { term: '', excluded: ['carl'] },
      { term: 'an', excluded: ['carl'] },
    ]);
    expect(picker.state.contacts.map((row) => row.username)).toEqual(['ann']);
    picker.input('');
    await vi.advanceTimersByTimeAsync(pickerSearchDelayMilliseconds);
    expect(picker.state.contacts).toHaveLength(4);
  });

  it('adds a contact at most once, removes it again, and offers nothing for those the core marks', async () => {
    const picker = createContactPicker({ signal: new AbortController().signal }, () => []);
    await picker.open();
    const [ann, bob, me, carl] = everyone as [PickerContact, PickerContact, PickerContact, PickerContact];
    expect([ann, me, carl].map(picker.buttonOf)).toEqual(['add', 'none', 'none']);
    picker.toggle(ann);
    picker.toggle(bob);
    picker.toggle(me);
    expect(picker.state.picked).toEqual(['ann', 'bob']);
    expect(picker.buttonOf(ann)).toBe('remove');
    picker.toggle(ann);
    expect(picker.state.picked).toEqual(['bob']);
    // Opening again starts with nothing picked.
    await picker.open();
    expect(picker.state.picked).toEqual([]);
  });

  it('shows a late answer only for the latest text', async () => {
    let release: () => void = () => {};
    const picker = createContactPicker({ signal: new AbortController().signal }, () => []);
    await picker.open();
    fakeCore.answers.set('chatManagement.pickContacts', () => new Promise((resolve) => (release = () => resolve({ hasContacts: true, contacts: [contact('late')] }))));
    picker.input('x');
    await vi.advanceTimersByTimeAsync(pickerSearchDelayMilliseconds);
    picker.input('xy');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(picker.state.contacts).toHaveLength(4);
  });
});
