import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as navigation from '@/app/navigation';
import { pushHooks } from '@/app/pushHooks';
import { fakeCore } from '@/core/fakeCore.testing';
import * as sessionStart from '@/account/sessionStart';
import * as toasts from '@/components/toasts';
import { CoreError, NoResult } from '@/core';
import type { AuthCheckContactResult } from '@/core/account';
import { codeFieldText, createLogin } from './Login.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('sign-in screen', () => {
  let toastsShown: string[];
  let loaded: string[];
  let replaced: string[];

  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('auth.openLogin', () => ({ signedIn: false, pushUsername: null }));
    fakeCore.answers.set('auth.qrText', () => ({ text: null }));
    fakeCore.answers.set('auth.closeLogin', () => ({}));
    toastsShown = [];
    loaded = [];
    replaced = [];
    vi.spyOn(toasts, 'showToast').mockImplementation(async (message) => void toastsShown.push(message));
    vi.spyOn(sessionStart, 'loadPage').mockImplementation((path) => void loaded.push(path));
    vi.spyOn(navigation, 'replace').mockImplementation((path) => void replaced.push(path));
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  async function openScreen() {
    const login = createLogin({ signal: new AbortController().signal });
    await login.open();
    return login;
  }

  /** A screen on its code step, the code request for an e-mail address made. */
  async function onCodeStep() {
    const login = await openScreen();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: true, kind: 'email' as const, deliveryToast: true }));
    login.state.contact = 'someone@example.com';
    await login.sendCode();
    toastsShown.length = 0;
    return login;
  }

  it('goes to /timeline when a token is stored, and opens nothing else', async () => {
    fakeCore.answers.set('auth.openLogin', () => ({ signedIn: true, pushUsername: null }));
    const login = createLogin({ signal: new AbortController().signal });
    expect(await login.open()).toBe(false);
    expect(replaced).toEqual(['/timeline']);
    expect(fakeCore.callsOf('auth.qrText')).toEqual([]);
  });

  it('marks a blocked region and refuses to send; the latest check wins over a late one', async () => {
    const login = await openScreen();
    const pending: Record<string, (answer: AuthCheckContactResult) => void> = {};
    fakeCore.answers.set('auth.checkContact', (params) => new Promise((resolve) => (pending[params.text as string] = resolve)));

    const first = login.setContact('+7916123456');
    const second = login.setContact('+79161234567');
    pending['+79161234567']!({ blockedRegion: 'RU' });
    await second;
    pending['+7916123456']!({ blockedRegion: null }); // arrives late: ignored
    await first;
    expect(login.state.blockedRegion).toBe('RU');

    fakeCore.answers.set('auth.sendCode', () => ({ sent: true }));
    await login.sendCode();
    expect(fakeCore.callsOf('auth.sendCode')).toEqual([]);

    const third = login.setContact('someone@example.com');
    pending['someone@example.com']!({ blockedRegion: null });
    await third;
    expect(login.state.blockedRegion).toBeNull();
  });

  it('switches to the code step on a sent code, with the delivery toast for an e-mail address only', async () => {
    const login = await openScreen();
    login.state.contact = 'Someone@Example.com';
    fakeCore.answers.set('auth.sendCode', () => ({ sent: true, kind: 'email' as const, deliveryToast: true }));
    await login.sendCode();
    expect(fakeCore.callsOf('auth.sendCode')[0]?.params).toEqual({ text: 'Someone@Example.com' });
    expect(login.state.step).toBe('code');
    expect(toastsShown).toEqual(['Sometimes it takes a few minutes for the code to be delivered.']);

    const byPhone = await openScreen();
    toastsShown.length = 0;
    byPhone.state.contact = '+34612345678';
    fakeCore.answers.set('auth.sendCode', () => ({ sent: true, kind: 'phone' as const, deliveryToast: false }));
    await byPhone.sendCode();
    expect(byPhone.state.step).toBe('code');
    expect(toastsShown).toEqual([]);
  });

  it.each([
    ['enter_email_or_phone', undefined, 'contact', 'Enter your e-mail or phone number.'],
    ['no_user_with_email', undefined, 'contact', 'There are no users with that e-mail address.'],
    ['no_user_with_phone', undefined, 'contact', 'There are no users with that phone number.'],
    ['internal_error', undefined, 'form', 'Internal server error. Please try again later.'],
    ['server_text', 'Enter a valid email address.', 'form', 'Enter a valid email address.'],
  ])('a refused code request (%s) shows its text by its field and stays on the first step', async (notice, text, field, shown) => {
    const login = await openScreen();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: false, notice, text }));
    await login.sendCode();
    expect(login.state.notice).toEqual({ field, text: shown });
    expect(toastsShown).toEqual([]);
    expect(login.state.step).toBe('contact');
  });

  it("a field's notice goes when that field changes, and a sent code clears any notice", async () => {
    const login = await openScreen();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: false, notice: 'internal_error' }));
    await login.sendCode();
    await login.setContact('someone@example.com');
    expect(login.state.notice?.field).toBe('form');
    fakeCore.answers.set('auth.sendCode', () => ({ sent: false, notice: 'no_user_with_email' }));
    await login.sendCode();
    await login.setContact('someone@example.co');
    expect(login.state.notice).toBeNull();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: false, notice: 'no_user_with_email' }));
    await login.sendCode();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: true, kind: 'phone' as const, deliveryToast: false }));
    await login.sendCode();
    expect(login.state).toMatchObject({ step: 'code', notice: null });
  });

  it('a failure without a notice shows nothing and only logs', async () => {
    const login = await openScreen();
    fakeCore.answers.set('auth.sendCode', () => ({ sent: false }));
    await login.sendCode();
    fakeCore.answers.set('auth.sendCode', () => Promise.reject(new CoreError(-32000, 'network down', 0, null)));
    await login.sendCode();
    expect(toastsShown).toEqual([]);
    expect(login.state.sending).toBe(false);
  });

  it('follows the resend countdown of its own screen only', async () => {
    const login = await onCodeStep();
    expect(login.countdown).toMatchObject({ label: ' (90s) ', resendEnabled: false });
    fakeCore.emit({ type: 'auth.countdown', screen: 'login', seconds: 42, label: ' (42s) ', resendEnabled: false });
    expect(login.countdown).toMatchObject({ seconds: 42, label: ' (42s) ' });
    fakeCore.emit({ type: 'auth.countdown', screen: 'register', seconds: 0, label: '', resendEnabled: true });
    expect(login.countdown).toMatchObject({ seconds: 42, resendEnabled: false });
    fakeCore.emit({ type: 'auth.countdown', screen: 'login', seconds: 0, label: '', resendEnabled: true });
    expect(login.countdown).toMatchObject({ label: '', resendEnabled: true });

    fakeCore.answers.set('auth.resendCode', () => ({ sent: true, kind: 'email' as const, deliveryToast: true }));
    await login.resendCode();
    expect(fakeCore.callsOf('auth.resendCode')).toHaveLength(1);
  });

  it('upper-cases the code field as it is typed', () => {
    expect(codeFieldText('ab1c')).toBe('AB1C');
    expect(codeFieldText(' x9 ')).toBe(' X9 ');
  });

  it('signs in: waits for the push sign-in the core asked for, then loads the page it names', async () => {
    const login = await onCodeStep();
    let finishPush: () => void = () => {};
    const pushSignIn = vi.spyOn(pushHooks, 'signIn').mockImplementation(() => new Promise<void>((done) => (finishPush = done)));
    fakeCore.answers.set('auth.confirmCode', () => {
      fakeCore.emit({ type: 'auth.progress', step: 3, steps: 5 });
      fakeCore.emit({ type: 'push.signIn', username: 'someone' });
      return { signedIn: true, next: '/onboarding' };
    });
    login.setCode('ab12');
    const signingIn = login.logIn();
    await flushPromises();
    expect(fakeCore.callsOf('auth.confirmCode')[0]?.params).toEqual({ code: 'AB12' });
    expect(pushSignIn).toHaveBeenCalledWith('someone');
    expect(login.state.progress).toBeCloseTo(0.6);
    expect(loaded).toEqual([]);

    finishPush();
    await signingIn;
    expect(loaded).toEqual(['/onboarding']);
    expect(login.state.signingIn).toBe(true); // the spinner stays while the page loads
  });

  it.each([
    ['incorrect_code', 'Incorrect validation code.'],
    ['internal_error', 'Internal server error. Please try again later.'],
  ])('a refused confirmation (%s) stays on the code step with the spinner off', async (notice, shown) => {
    const login = await onCodeStep();
    fakeCore.answers.set('auth.confirmCode', () => ({ signedIn: false, notice }));
    await login.logIn();
    expect(login.state.notice?.text).toBe(shown);
    expect(toastsShown).toEqual([]);
    expect(login.state).toMatchObject({ step: 'code', signingIn: false, progress: null });
    expect(loaded).toEqual([]);
  });

  it('a cancelled confirmation stops quietly', async () => {
    const login = await onCodeStep();
    fakeCore.answers.set('auth.confirmCode', () => Promise.reject(new NoResult()));
    await login.logIn();
    expect(toastsShown).toEqual([]);
    expect(login.state.signingIn).toBe(false);
  });

  it('goes back to the first step keeping the entered text', async () => {
    const login = await onCodeStep();
    login.backToContact();
    expect(login.state).toMatchObject({ step: 'contact', contact: 'someone@example.com' });
  });

  it('shows the latest QR text, and reloads the page when the QR sign-in is done', async () => {
    fakeCore.answers.set('auth.qrText', () => ({ text: 'first$device$session' }));
    const login = await openScreen();
    expect(login.state.qrText).toBe('first$device$session');
    fakeCore.emit({ type: 'auth.qrText', text: 'second$device$session' });
    expect(login.state.qrText).toBe('second$device$session');

    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    fakeCore.emit({ type: 'auth.qrSignedIn' });
    expect(reload).toHaveBeenCalledOnce();
  });

  it('the safe sign-in double click tells the core, and leaving closes the screen and its listeners', async () => {
    const login = await openScreen();
    fakeCore.answers.set('auth.setSafeLogin', () => ({}));
    await login.setSafeLogin();
    expect(fakeCore.callsOf('auth.setSafeLogin')).toHaveLength(1);

    login.leave();
    login.leave();
    expect(fakeCore.callsOf('auth.closeLogin')).toHaveLength(1);
    for (const type of ['auth.countdown', 'auth.qrText', 'auth.qrSignedIn', 'push.signIn', 'auth.progress']) {
      expect(fakeCore.listeners(type), type).toBe(0);
    }
  });

  it('entering again after leaving opens the screen anew from the first step, listening again', async () => {
    const login = await onCodeStep();
    login.leave();
    expect(fakeCore.listeners('auth.countdown')).toBe(0);
    fakeCore.emit({ type: 'auth.countdown', screen: 'login', seconds: 3, label: ' (3s) ', resendEnabled: false });

    await login.open();
    expect(fakeCore.callsOf('auth.openLogin')).toHaveLength(2);
    expect(login.state.step).toBe('contact');
    expect(login.countdown).toMatchObject({ seconds: 90, label: ' (90s) ' });
    fakeCore.emit({ type: 'auth.countdown', screen: 'login', seconds: 89, label: ' (89s) ', resendEnabled: false });
    expect(login.countdown.seconds).toBe(89);
  });

  it.each([
    ['signed out', false],
    ['signed in', true],
  ])('opening with a stored user name (%s) signs the push service in as that user', async (_, signedIn) => {
    const pushSignIn = vi.spyOn(pushHooks, 'signIn').mockResolvedValue(undefined);
    fakeCore.answers.set('auth.openLogin', () => ({ signedIn, pushUsername: 'returning_user' }));
    await createLogin({ signal: new AbortController().signal }).open();
    expect(pushSignIn).toHaveBeenCalledExactlyOnceWith('returning_user');

    pushSignIn.mockClear();
    fakeCore.answers.set('auth.openLogin', () => ({ signedIn: false, pushUsername: null }));
    await createLogin({ signal: new AbortController().signal }).open();
    expect(pushSignIn).not.toHaveBeenCalled();
  });

  it('a session that could not be started leaves the screen signed out on its first step, with the reason', async () => {
    const login = await onCodeStep();
    login.setCode('ab12');
    fakeCore.answers.set('auth.confirmCode', () => ({ signedIn: false, step: 'contact' as const, notice: 'session_not_started' }));
    await login.logIn();
    expect(login.state).toMatchObject({ step: 'contact', code: '', signingIn: false, progress: null });
    expect(login.state.notice).toEqual({
      field: 'form',
      text: 'Signing in could not be completed, so you are signed out. Please request a new code and try again.',
    });
    expect(loaded).toEqual([]);
  });
});
