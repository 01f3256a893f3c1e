// The account panel: the stored profile, its entries and where each leads. The panel is the
// /account screen and sits beside the account sub-screens on a wide window.
import { defineCustomElement as defineAlert } from '@ionic/core/components/ion-alert.js';
import { alertController } from '@ionic/core/components';
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { navigate } from '@/app/navigation';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { profile, type ProfilePanelResult, type ProfileView } from '@/core/account';
import { showToast } from '@/components/toasts';

export type SpecialistEntry = ProfilePanelResult['specialist'];

export interface PanelEntry {
  key: string;
  /** Catalogue key of the entry's title. */
  title: string;
  /** Catalogue key of the line under the title, if any. */
  note?: string;
  /** Shown after the note: the subscription or approval is active. */
  active?: boolean;
  /** Where the entry leads; entries without one run an action. */
  path?: string;
}

export interface AccountPanelState {
  loaded: boolean;
  profile: ProfileView | null;
  specialist: SpecialistEntry;
  shareLink: string;
}

function report(error: unknown, label: string): void {
  if (!isNoResult(error)) {
    debugLog(error instanceof Error ? error.message : error, label);
  }
}

/** The panel's entries in order, for a loaded profile. */
export function panelEntries(view: ProfileView | null): PanelEntry[] {
  return [
    { key: 'edit', title: 'profile.panel.edit', path: '/account/settings' },
    { key: 'stats', title: 'profile.panel.stats', path: '/account/stats' },
    { key: 'share', title: 'profile.panel.share' },
    { key: 'premium', title: 'profile.panel.premium', note: 'profile.panel.premiumNote', active: view?.isPremium === true, path: '/account/premium' },
    { key: 'enterprise', title: 'profile.panel.enterprise', note: 'profile.panel.enterpriseNote', active: view?.isEnterprise === true, path: '/account/enterprise' },
    { key: 'digitalId', title: 'profile.panel.digitalId', note: 'profile.panel.digitalIdNote', active: view?.hasDigitalId === true, path: '/account/digital-id' },
    { key: 'specialist', title: 'profile.panel.specialist', note: 'profile.panel.specialistNote', active: view?.isSpecialistApproved === true },
    { key: 'sessions', title: 'profile.panel.sessions', path: '/account/session-management' },
    { key: 'keyBackup', title: 'profile.panel.keyBackup', path: '/account/key-backup-management' },
    { key: 'hiddenSpecialists', title: 'profile.panel.hiddenSpecialists', path: '/account/hidden-specialists' },
    { key: 'blockedUsers', title: 'profile.panel.blockedUsers', path: '/account/blocked-users' },
    { key: 'delete', title: 'profile.panel.delete', path: '/account/delete' },
  ];
}

/** The note's suffix: "(active)" for subscriptions, "(approved)" for the digital ID and the card. */
export function activeMark(entry: PanelEntry): string | null {
  if (!entry.active) {
    return null;
  }
  return entry.key === 'premium' || entry.key === 'enterprise' ? 'profile.panel.active' : 'profile.panel.approved';
}

/** The user's full name from the names that are set, else the user name. */
export function displayName(view: ProfileView): string {
  const name = [view.firstName, view.thirdName, view.lastName].filter((part) => part.trim() !== '').join(' ');
  return name === '' ? view.username : name;
}

/** Shows the link with "Copy url"; true when the person chose to copy it. */
export async function offerLink(link: string): Promise<boolean> {
  defineAlert();
  const alert = await alertController.create({
    header: translate('profile.share.dialogTitle'),
    message: link,
    buttons: [
      { text: translate('profile.panel.close'), role: 'cancel' },
      { text: translate('profile.share.copy'), role: 'confirm' },
    ],
  });
  await alert.present();
  const { role } = await alert.onDidDismiss();
  return role === 'confirm';
}

/** Hands the profile link to the system's share service, else offers it to copy. */
export async function shareProfile(link: string, offer: (link: string) => Promise<boolean> = offerLink): Promise<void> {
  if (link === '') {
    return;
  }
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title: translate('profile.share.title'), text: translate('profile.share.text'), url: link });
      return;
    } catch {
      // Declined or not possible here: the link is offered to copy instead.
    }
  }
  if (!(await offer(link))) {
    return;
  }
  try {
    await navigator.clipboard.writeText(link);
    await showToast(translate('profile.share.copied'));
  } catch (error) {
    debugLog(error, 'Copying the profile link failed');
  }
}

export function createAccountPanel(screen: ScreenSignal, offer: (link: string) => Promise<boolean> = offerLink) {
  const state = reactive<AccountPanelState>({ loaded: false, profile: null, specialist: 'sheet', shareLink: '' });

  async function load(): Promise<void> {
    try {
      const answer = await profile.panel({}, { signal: screen.signal });
      state.profile = answer.profile;
      state.specialist = answer.specialist;
      state.shareLink = answer.shareLink;
      state.loaded = true;
    } catch (error) {
      report(error, 'profile.panel');
    }
  }

  /**
   * Runs an entry: opens its screen, or shares, or decides where the specialist entry leads;
   * 'requirements' when the specialist requirements are to be shown instead.
   */
  async function open(entry: PanelEntry): Promise<'requirements' | undefined> {
    if (entry.path !== undefined) {
      navigate(entry.path);
    } else if (entry.key === 'share') {
      await shareProfile(state.shareLink, offer);
    } else if (entry.key === 'specialist') {
      if (state.specialist === 'create') {
        navigate('/account/specialist/create');
      } else if (state.specialist === 'card') {
        navigate('/account/specialist');
      } else {
        return 'requirements';
      }
    }
    return undefined;
  }

  return { state, load, open };
}
