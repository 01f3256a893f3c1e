import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { CoreError } from '@/core';
import type { ContactStep, ExtraContact, ProfileEditorResult, ProfileView } from '@/core/account';
import { createAccountSettings, settleMilliseconds } from './AccountSettings.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const view = (fields: Partial<ProfileView> = {}): ProfileView => ({
  username: 'ann',
  avatar: '',
  firstName: 'Ann',
  lastName: 'Lee',
  thirdName: '',
  mainEmail: 'ann@example.com',
  mainPhone: '',
  timezone: 'UTC +01:00',
  weekStart: 1,
  isPremium: false,
  isEnterprise: false,
  isSpecialistApproved: false,
  hasDigitalId: false,
  isPublicAccount: false,
  isAllowedDirectChats: false,
  ...fields,
});

const editor = (fields: Partial<ProfileEditorResult> = {}): ProfileEditorResult => ({
  profile: view(),
  showTimezone: true,
  showWeekStart: true,
  timezones: ['UTC +00:00', 'UTC +01:00', 'UTC +02:00'],
  extraEmails: [],
  extraPhones: [],
  canDeleteMainEmail: false,
  canDeleteMainPhone: false,
  avatarUpload: false,
  ...fields,
});

const unverified = (value: string): ExtraContact => ({ value, verified: false });

describe('profile editor', () => {
  let waits: number[];

  beforeEach(() => {
    fakeCore.reset();
    waits = [];
  });

  async function openEditor(answer = editor()) {
    fakeCore.answers.set('profile.editor', () => answer);
    const screen = createAccountSettings({ signal: new AbortController().signal }, async (ms) => void waits.push(ms));
    await screen.load();
    return screen;
  }

  it('shows "Apply" only for a field that differs from its stored value, and sends every field together', async () => {
    const screen = await openEditor();
    expect(screen.changed('firstName')).toBe(false);
    screen.state.fields.firstName = 'Anna';
    screen.state.fields.weekStart = 7;
    expect(['firstName', 'lastName', 'timezone', 'weekStart'].map((field) => screen.changed(field as never))).toEqual([true, false, false, true]);

    fakeCore.answers.set('profile.update', (): ContactStep => ({ done: true, profile: view({ firstName: 'Anna', weekStart: 7 }) }));
    expect(await screen.apply()).toEqual({ done: true });
    expect(fakeCore.callsOf('profile.update')[0]?.params).toEqual({ firstName: 'Anna', lastName: 'Lee', thirdName: '', timezone: 'UTC +01:00', weekStart: 7 });
    // The stored answer is the new starting point: nothing differs any more, and the screen settled for a second.
    expect(screen.changed('firstName') || screen.changed('weekStart')).toBe(false);
    expect(waits).toEqual([settleMilliseconds]);
    expect(screen.state.busy).toBe(false);
  });

  it('leaves out a time zone that was never set instead of having it refused', async () => {
    const screen = await openEditor(editor({ profile: view({ timezone: '' }) }));
    fakeCore.answers.set('profile.update', (): ContactStep => ({ done: true, profile: view({ timezone: '' }) }));
    await screen.apply();
    expect(fakeCore.callsOf('profile.update')[0]?.params).not.toHaveProperty('timezone');
  });

  it.each([
    ['refused', () => ({ done: false, notice: 'failed' }) as ContactStep],
    ['failed', () => Promise.reject(new CoreError(-32000, 'offline'))],
  ])('keeps what was typed when the update is %s', async (_case, answer) => {
    const screen = await openEditor();
    screen.state.fields.lastName = 'Smith';
    fakeCore.answers.set('profile.update', answer as () => ContactStep);
    expect((await screen.apply()).done).toBe(false);
    expect(screen.state.fields.lastName).toBe('Smith');
    expect(screen.changed('lastName')).toBe(true);
    expect(screen.state.busy).toBe(false);
  });

  it('adds a main phone, asks its code and stores it once confirmed; a refused code keeps asking', async () => {
    const screen = await openEditor();
    screen.state.mainPhone = ' +4915112345678 ';
    fakeCore.answers.set('profile.addContact', (): ContactStep => ({ done: true }));
    expect(await screen.addContact('phone', true)).toEqual({ done: true });
    expect(fakeCore.callsOf('profile.addContact')[0]?.params).toEqual({ kind: 'phone', main: true, value: '+4915112345678' });
    expect(screen.state.pending).toEqual({ kind: 'phone', main: true, value: '+4915112345678' });

    fakeCore.answers.set('profile.confirmContact', (): ContactStep => ({ done: false, notice: 'token_invalid' }));
    expect(await screen.confirm('0000')).toEqual({ done: false, notice: 'token_invalid' });
    expect(screen.state.pending).not.toBeNull();

    fakeCore.answers.set('profile.confirmContact', (): ContactStep => ({ done: true, profile: view({ mainPhone: '+4915112345678' }) }));
    expect(await screen.confirm(' 123456 ')).toEqual({ done: true });
    expect(fakeCore.callsOf('profile.confirmContact')[1]?.params).toEqual({ kind: 'phone', main: true, value: '+4915112345678', code: '123456' });
    expect(screen.state.pending).toBeNull();
    expect(screen.state.profile?.mainPhone).toBe('+4915112345678');
    // Both main contacts exist now: either may be deleted.
    expect([screen.state.canDeleteMainEmail, screen.state.canDeleteMainPhone]).toEqual([true, true]);
  });

  it('does not add an extra e-mail the service refuses, and says why', async () => {
    const screen = await openEditor();
    screen.state.newExtraEmail = 'taken@example.com';
    fakeCore.answers.set('profile.addContact', (): ContactStep => ({ done: false, notice: 'already_taken' }));
    expect(await screen.addContact('email', false)).toEqual({ done: false, notice: 'already_taken' });
    expect(screen.state.extraEmails).toEqual([]);
    expect(screen.state.pending).toBeNull();
    expect(screen.state.newExtraEmail).toBe('taken@example.com');
  });

  it('asks a fresh code for an extra contact added before this visit, and for every extra phone number', async () => {
    const screen = await openEditor(editor({ extraEmails: [unverified('old@example.com')], extraPhones: [unverified('+441234')] }));
    fakeCore.answers.set('profile.resendContact', (): ContactStep => ({ done: true }));
    fakeCore.answers.set('profile.addContact', (params): ContactStep => ({ done: true, extras: [unverified('old@example.com'), unverified(params.value)] }));

    await screen.prepareCheck('email', false, 'old@example.com');
    screen.state.newExtraEmail = 'new@example.com';
    await screen.addContact('email', false);
    expect(screen.state.extraEmails.map((extra) => extra.value)).toEqual(['old@example.com', 'new@example.com']);
    expect(screen.state.newExtraEmail).toBe('');
    // The address just added keeps its code.
    await screen.prepareCheck('email', false, 'new@example.com');
    await screen.prepareCheck('phone', false, '+441234');
    await screen.prepareCheck('phone', false, '+441234');

    expect(fakeCore.callsOf('profile.resendContact').map((call) => call.params.value)).toEqual(['old@example.com', '+441234', '+441234']);
    expect(screen.state.pending).toEqual({ kind: 'phone', main: false, value: '+441234' });
  });

  it('only clears a main address that was never stored; deletes a stored one through the core', async () => {
    const screen = await openEditor(editor({ profile: view({ mainEmail: '', mainPhone: '+4915112345678' }), canDeleteMainPhone: false }));
    screen.state.mainEmail = 'typed@example.com';
    expect(await screen.deleteContact('email', true, 'typed@example.com')).toEqual({ done: true });
    expect(screen.state.mainEmail).toBe('');
    expect(fakeCore.callsOf('profile.deleteContact')).toEqual([]);

    fakeCore.answers.set('profile.deleteContact', (): ContactStep => ({ done: false, notice: 'needs_other_contact' }));
    expect(await screen.deleteContact('phone', true, '+4915112345678')).toEqual({ done: false, notice: 'needs_other_contact' });
    expect(screen.state.profile?.mainPhone).toBe('+4915112345678');
  });

  it('removes a deleted extra contact from its list', async () => {
    const screen = await openEditor(editor({ extraPhones: [unverified('+441'), { value: '+442', verified: true }] }));
    fakeCore.answers.set('profile.deleteContact', (): ContactStep => ({ done: true }));
    await screen.deleteContact('phone', false, '+442');
    expect(fakeCore.callsOf('profile.deleteContact')[0]?.params).toEqual({ kind: 'phone', main: false, value: '+442' });
    expect(screen.state.extraPhones).toEqual([unverified('+441')]);
  });

  it('shows the privacy values the core kept when the change could not be sent', async () => {
    const screen = await openEditor();
    fakeCore.answers.set('profile.setPrivacy', () => ({ saved: false, isPublicAccount: false, isAllowedDirectChats: false }));
    expect(await screen.setPrivacy({ isPublicAccount: true })).toEqual({ done: false, notice: 'failed' });
    expect(fakeCore.callsOf('profile.setPrivacy')[0]?.params).toEqual({ isPublicAccount: true, isAllowedDirectChats: false });
    expect(screen.state.isPublicAccount).toBe(false);

    fakeCore.answers.set('profile.setPrivacy', (params) => ({ saved: true, ...params }));
    expect(await screen.setPrivacy({ isAllowedDirectChats: true })).toEqual({ done: true });
    expect([screen.state.isPublicAccount, screen.state.isAllowedDirectChats]).toEqual([false, true]);
  });
});
