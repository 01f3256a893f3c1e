import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import type { UserProfileView } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { createUser } from './User.state';
import { fullName, linkOf, profileEntries } from './userProfile';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const profile = (fields: Partial<UserProfileView> = {}): UserProfileView => ({
  username: 'bob',
  avatar: '',
  firstName: 'Bob',
  lastName: 'Stone',
  thirdName: '',
  email: 'bob@example.org',
  mailto: 'mailto:bob@example.org',
  phone: '+15550001',
  tel: 'tel:+15550001',
  lastOnline: 'Monday',
  isPremium: false,
  isSpecialist: false,
  verified: false,
  self: false,
  blocked: false,
  inContacts: false,
  shareLink: 'https://share.example/user/bob',
  ...fields,
});
const refused = () => Promise.reject(new CoreError(-32000, 'refused', 500, null));

describe('user profile screen', () => {
  beforeEach(() => fakeCore.reset());

  async function opened(view = profile()) {
    fakeCore.answers.set('users.profile', () => view);
    const user = createUser({ signal: new AbortController().signal });
    await user.load('bob', false);
    return user;
  }

  it('blocking and unblocking change what is shown only once the service accepted', async () => {
    const user = await opened();
    fakeCore.answers.set('users.block', refused);
    expect(await user.setBlocked(true)).toBe(false);
    expect(user.state.view?.blocked).toBe(false);

    fakeCore.answers.set('users.block', () => ({}));
    expect(await user.setBlocked(true)).toBe(true);
    expect(fakeCore.callsOf('users.block')[1]?.params).toEqual({ username: 'bob' });
    expect(user.state.view?.blocked).toBe(true);

    fakeCore.answers.set('users.unblock', () => ({}));
    expect(await user.setBlocked(false)).toBe(true);
    expect(fakeCore.callsOf('users.unblock')[0]?.params).toEqual({ username: 'bob' });
    expect(user.state.view?.blocked).toBe(false);
  });

  it('a profile fetched across a block does not show the user unblocked again', async () => {
    const user = await opened();
    let answer: (value: UserProfileView) => void = () => undefined;
    fakeCore.answers.set('users.profile', () => new Promise((resolve) => (answer = resolve)));
    const reload = user.load('bob', true);
    fakeCore.answers.set('users.block', () => ({}));
    await user.setBlocked(true);
    answer(profile());
    await reload;
    expect(user.state.view?.blocked).toBe(true);
  });

  it('an unknown user is told apart from a failed load, which keeps what was shown', async () => {
    const user = await opened();
    fakeCore.answers.set('users.profile', refused);
    await user.load('bob', true);
    expect(user.state).toMatchObject({ notFound: false, loadFailed: false, view: profile() });
    await user.load('carol', false);
    expect(user.state).toMatchObject({ username: 'carol', notFound: false, loadFailed: true, view: null });

    fakeCore.answers.set('users.profile', () => Promise.reject(new CoreError(-32000, 'not found', 404, null)));
    await user.load('nobody', false);
    expect(user.state).toMatchObject({ username: 'nobody', notFound: true, loadFailed: false, view: null });
  });

  it('adding to the contacts marks the user as in contacts only when added', async () => {
    for (const [outcome, inContacts] of [['notSynced', false], ['already', false], ['added', true]] as const) {
      const user = await opened();
      fakeCore.answers.set('contacts.add', () => ({ outcome }));
      expect(await user.addToContacts()).toBe(outcome);
      expect(user.state.view?.inContacts, outcome).toBe(inContacts);
    }
  });

  it.each([
    { case: 'someone', view: profile(), page: ['addToContacts', 'share', 'report', 'block'], menu: ['makeCall', 'startChat', 'share', 'report', 'block', 'addToContacts'] },
    { case: 'a blocked specialist in contacts', view: profile({ blocked: true, isSpecialist: true, inContacts: true }), page: ['share', 'specialist', 'report', 'unblock'], menu: ['makeCall', 'startChat', 'share', 'report', 'unblock'] },
    { case: 'oneself', view: profile({ self: true }), page: ['share'], menu: ['share'] },
  ])('offers the entries for $case', ({ view, page, menu }) => {
    expect(profileEntries(view, 'page').map((entry) => entry.action)).toEqual(page);
    expect(profileEntries(view, 'menu').map((entry) => entry.action)).toEqual(menu);
  });

  it.each([
    { parts: { firstName: 'Bob', thirdName: 'J', lastName: 'Stone' }, name: 'Bob J Stone' },
    { parts: { firstName: ' ', thirdName: '', lastName: 'Stone' }, name: 'Stone' },
    { parts: { firstName: '', thirdName: '', lastName: '' }, name: 'bob' },
  ])('names the user "$name"', ({ parts, name }) => {
    expect(fullName(profile(parts))).toBe(name);
  });

  it('keeps only mail and telephone links of their own scheme', () => {
    expect(linkOf('mailto:bob@example.org', 'mailto:')).toBe('mailto:bob@example.org');
    expect(linkOf('javascript:alert(1)', 'mailto:')).toBe('');
    expect(linkOf('TEL:+1555', 'tel:')).toBe('TEL:+1555');
    expect(linkOf('mailto:x@y', 'tel:')).toBe('');
  });
});
