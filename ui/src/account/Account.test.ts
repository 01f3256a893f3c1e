import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as navigation from '@/app/navigation';
import * as toasts from '@/components/toasts';
import { fakeCore } from '@/core/fakeCore.testing';
import type { ProfileView } from '@/core/account';
import { activeMark, createAccountPanel, displayName, panelEntries, type PanelEntry, type SpecialistEntry } from './Account.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const view = (fields: Partial<ProfileView> = {}): ProfileView => ({
  username: 'ann',
  avatar: '',
  firstName: '',
  lastName: '',
  thirdName: '',
  mainEmail: '',
  mainPhone: '',
  timezone: '',
  weekStart: 1,
  isPremium: false,
  isEnterprise: false,
  isSpecialistApproved: false,
  hasDigitalId: false,
  isPublicAccount: false,
  isAllowedDirectChats: false,
  ...fields,
});

const entry = (entries: PanelEntry[], key: string) => entries.find((candidate) => candidate.key === key) as PanelEntry;

describe('account panel', () => {
  let opened: string[];

  beforeEach(() => {
    fakeCore.reset();
    opened = [];
    vi.spyOn(navigation, 'navigate').mockImplementation((path) => void opened.push(path));
  });
  afterEach(() => vi.restoreAllMocks());

  it('marks subscriptions "(active)" and the digital ID and card "(approved)" only when they are', () => {
    const marks = (profile: ProfileView) => ['premium', 'enterprise', 'digitalId', 'specialist'].map((key) => activeMark(entry(panelEntries(profile), key)));
    expect(marks(view())).toEqual([null, null, null, null]);
    expect(marks(view({ isPremium: true, isEnterprise: true, hasDigitalId: true, isSpecialistApproved: true }))).toEqual([
      'profile.panel.active',
      'profile.panel.active',
      'profile.panel.approved',
      'profile.panel.approved',
    ]);
  });

  it('names the user by the names that are set, else by the user name', () => {
    expect(displayName(view())).toBe('ann');
    expect(displayName(view({ firstName: 'Ann', lastName: 'Lee' }))).toBe('Ann Lee');
  });

  it.each<[SpecialistEntry, string[], 'requirements' | undefined]>([
    ['create', ['/account/specialist/create'], undefined],
    ['card', ['/account/specialist'], undefined],
    ['sheet', [], 'requirements'],
  ])('leads the specialist entry for "%s"', async (specialist, paths, result) => {
    fakeCore.answers.set('profile.panel', () => ({ profile: view(), specialist, shareLink: '' }));
    const panel = createAccountPanel({ signal: new AbortController().signal });
    await panel.load();
    expect(await panel.open(entry(panelEntries(panel.state.profile), 'specialist'))).toBe(result);
    expect(opened).toEqual(paths);
  });

  it('offers the share link to copy when the system cannot share it, and copies it when asked', async () => {
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal('navigator', { ...navigator, share: undefined, clipboard: { writeText } });
    const shown = vi.spyOn(toasts, 'showToast').mockResolvedValue();
    fakeCore.answers.set('profile.panel', () => ({ profile: view(), specialist: 'sheet' as const, shareLink: 'https://share.example.com/user/ann' }));
    const offered: string[] = [];
    let copy = false;
    const panel = createAccountPanel({ signal: new AbortController().signal }, async (link) => (offered.push(link), copy));
    await panel.load();
    await panel.open(entry(panelEntries(panel.state.profile), 'share'));
    expect(writeText).not.toHaveBeenCalled();
    copy = true;
    await panel.open(entry(panelEntries(panel.state.profile), 'share'));
    expect(offered).toEqual(['https://share.example.com/user/ann', 'https://share.example.com/user/ann']);
    expect(writeText).toHaveBeenCalledWith('https://share.example.com/user/ann');
    expect(shown).toHaveBeenCalledWith('The link was copied!');
    vi.unstubAllGlobals();
  });
});
