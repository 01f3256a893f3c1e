import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import * as sessionStart from '@/account/sessionStart';
import * as toasts from '@/components/toasts';
import { createRegister, type RegistrationFields } from './Register.state';
import type { AuthRegistrationFieldsParams } from '@/core/account';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

// The core's shaping, as far as these tests need it.
function shaped(params: AuthRegistrationFieldsParams): RegistrationFields {
  const typed = String(params.username ?? '');
  const username = (typed.startsWith('@') ? typed : `@${typed}`).replace(/\s/g, '_').toLowerCase();
  const name = username.slice(1);
  return {
    username,
    invitationCode: String(params.invitationCode ?? '').toUpperCase(),
    showHint: name.length >= 1 && name.length <= 3 && params.invitationShown !== true,
    blockedRegion: params.contact === '+79161234567' ? 'RU' : null,
  };
}

describe('registration screen', () => {
  let toastsShown: string[];
  let loaded: string[];

  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('auth.openRegister', () => ({}));
    fakeCore.answers.set('auth.closeRegister', () => ({}));
    fakeCore.answers.set('auth.registrationFields', shaped);
    toastsShown = [];
    loaded = [];
    vi.spyOn(toasts, 'showToast').mockImplementation(async (message) => void toastsShown.push(message));
    vi.spyOn(sessionStart, 'loadPage').mockImplementation((path) => void loaded.push(path));
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  async function openScreen() {
    const screen = createRegister({ signal: new AbortController().signal });
    await screen.open();
    return screen;
  }

  it('shows the fields as the core shapes them, and the hint until the invitation field is shown', async () => {
    const screen = await openScreen();
    await screen.setUsername(' Ab');
    expect(screen.state).toMatchObject({ username: '@_ab', showHint: true });
    await screen.showInvitation();
    expect(screen.state.showHint).toBe(false);
    await screen.setInvitationCode('ab');
    expect(screen.state.invitationCode).toBe('AB');
    expect(fakeCore.callsOf('auth.registrationFields').at(-1)?.params).toMatchObject({ invitationShown: true });
  });

  it('keeps what was typed after a request when its late answer arrives', async () => {
    const screen = await openScreen();
    let answerFirst: (fields: RegistrationFields) => void = () => {};
    fakeCore.answers.set('auth.registrationFields', () => new Promise((resolve) => (answerFirst = resolve)));
    const first = screen.setUsername('Jo');
    fakeCore.answers.set('auth.registrationFields', shaped);
    await screen.setUsername('Joe');
    answerFirst(shaped({ username: 'Jo' }));
    await first;
    expect(screen.state.username).toBe('@joe');
  });

  it('sends the invitation code only while its field is shown, and refuses to send for a blocked region', async () => {
    const screen = await openScreen();
    fakeCore.answers.set('auth.register', () => ({ sent: true, deliveryToast: true }));
    await screen.setUsername('newcomer');
    await screen.setContact('New@Example.com');
    await screen.sendCode();
    expect(fakeCore.callsOf('auth.register')[0]?.params).toEqual({
      username: '@newcomer',
      invitationCode: '',
      contact: 'New@Example.com',
    });
    expect(screen.state.step).toBe('code');
    expect(toastsShown).toEqual(['Sometimes it takes a few minutes for the code to be delivered.']);

    const invited = await openScreen();
    await invited.setUsername('ab');
    await invited.showInvitation();
    await invited.setInvitationCode('abc');
    await invited.setContact('+79161234567');
    expect(invited.state.blockedRegion).toBe('RU');
    await invited.sendCode();
    expect(fakeCore.callsOf('auth.register')).toHaveLength(1);
    await invited.setContact('invited@example.com');
    await invited.sendCode();
    expect(fakeCore.callsOf('auth.register')[1]?.params).toMatchObject({ username: '@ab', invitationCode: 'ABC' });
  });

  it.each([
    ['invalid_phone_or_email', 'contact', 'Invalid phone or E-mail.'],
    ['username_too_short', 'username', 'Username must be at least 3 characters.'],
    ['internal_error', 'form', 'Internal server error. Please try again later.'],
  ])('a refused code request (%s) shows its text by its field and stays on the fields', async (notice, field, shown) => {
    const screen = await openScreen();
    fakeCore.answers.set('auth.register', () => ({ sent: false, notice }));
    await screen.sendCode();
    expect(screen.state.notice).toEqual({ field, text: shown });
    expect(toastsShown).toEqual([]);
    expect(screen.state.step).toBe('fields');
  });

  it('resends, shows why a resend failed, and registers into the page the core names', async () => {
    const screen = await openScreen();
    fakeCore.answers.set('auth.register', () => ({ sent: true, deliveryToast: true }));
    await screen.sendCode();
    toastsShown.length = 0;

    fakeCore.answers.set('auth.resendRegistration', () => ({ sent: true }));
    await screen.resendCode();
    fakeCore.answers.set('auth.resendRegistration', () => ({ sent: false, notice: 'invalid_code' }));
    await screen.resendCode();
    expect(screen.state.notice).toEqual({ field: 'code', text: 'Invalid code. Please try again.' });

    fakeCore.answers.set('auth.confirmRegistration', () => ({ registered: false, notice: 'incorrect_code' }));
    screen.setCode('x1y2');
    await screen.register();
    expect(fakeCore.callsOf('auth.confirmRegistration')[0]?.params).toEqual({ code: 'X1Y2' });
    expect(screen.state).toMatchObject({ step: 'code', registering: false });
    expect(screen.state.notice).toEqual({ field: 'code', text: 'Incorrect validation code.' });
    screen.setCode('x1y3');
    expect(screen.state.notice).toBeNull();

    fakeCore.answers.set('auth.confirmRegistration', () => ({ registered: true, next: '/onboarding' }));
    await screen.register();
    expect(loaded).toEqual(['/onboarding']);
  });
});
