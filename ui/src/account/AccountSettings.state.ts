// The profile editor's state and actions over the core's profile.* methods: the names, time zone
// and first day of the week (each with its own "Apply" while it differs from the stored value),
// the main and extra e-mail addresses and phone numbers with their code checks, and the two
// privacy switches.
// Failed calls change nothing on the screen; what the person must know is said through the
// returned notice codes (profile.notices.<code> in the catalogue).
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { profile, type ContactStep, type ExtraContact, type ProfileView } from '@/core/account';

export type ContactKind = 'email' | 'phone';
export type NameField = 'firstName' | 'lastName' | 'thirdName';
export type EditableField = NameField | 'timezone' | 'weekStart';

export interface EditableValues {
  firstName: string;
  lastName: string;
  thirdName: string;
  timezone: string;
  weekStart: number;
}

/** The contact whose code the prompt asks for. */
export interface PendingCheck {
  kind: ContactKind;
  main: boolean;
  value: string;
}

export interface AccountSettingsState {
  loaded: boolean;
  /** Applying the profile, and the second after it: the fields are not usable. */
  busy: boolean;
  profile: ProfileView | null;
  fields: EditableValues;
  initial: EditableValues;
  showTimezone: boolean;
  showWeekStart: boolean;
  /** Whether a new avatar image can be chosen (the media upload is part of the client). */
  avatarUpload: boolean;
  timezones: string[];
  /** What is typed in the main contact fields (read-only once one is stored). */
  mainEmail: string;
  mainPhone: string;
  canDeleteMainEmail: boolean;
  canDeleteMainPhone: boolean;
  extraEmails: ExtraContact[];
  extraPhones: ExtraContact[];
  /** What is typed in the "Add another …" fields. */
  newExtraEmail: string;
  newExtraPhone: string;
  /** The last contact added (or sent a fresh code) on this visit, not yet confirmed. */
  pending: PendingCheck | null;
  isPublicAccount: boolean;
  isAllowedDirectChats: boolean;
}

/** What an action came to: done, or the notice code to show. */
export interface Outcome {
  done: boolean;
  notice?: string;
}

/** How long the screen stays unusable after the profile was applied. */
export const settleMilliseconds = 1000;

export const weekDays = [1, 2, 3, 4, 5, 6, 7] as const;

const failed: Outcome = { done: false, notice: 'failed' };

function report(error: unknown, label: string): Outcome {
  if (isNoResult(error)) {
    return { done: false };
  }
  debugLog(error instanceof Error ? error.message : error, label);
  return failed;
}

function editableOf(view: ProfileView): EditableValues {
  return {
    firstName: view.firstName,
    lastName: view.lastName,
    thirdName: view.thirdName,
    timezone: view.timezone,
    weekStart: view.weekStart,
  };
}

const emptyValues = (): EditableValues => ({ firstName: '', lastName: '', thirdName: '', timezone: '', weekStart: 1 });

export function createAccountSettings(screen: ScreenSignal, wait: (milliseconds: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms))) {
  const state = reactive<AccountSettingsState>({
    loaded: false,
    busy: false,
    profile: null,
    fields: emptyValues(),
    initial: emptyValues(),
    showTimezone: false,
    showWeekStart: false,
    avatarUpload: false,
    timezones: [],
    mainEmail: '',
    mainPhone: '',
    canDeleteMainEmail: false,
    canDeleteMainPhone: false,
    extraEmails: [],
    extraPhones: [],
    newExtraEmail: '',
    newExtraPhone: '',
    pending: null,
    isPublicAccount: false,
    isAllowedDirectChats: false,
  });
  const options = () => ({ signal: screen.signal });

  function showProfile(view: ProfileView): void {
    state.profile = view;
    state.fields = editableOf(view);
    state.initial = editableOf(view);
    state.mainEmail = view.mainEmail;
    state.mainPhone = view.mainPhone;
    state.canDeleteMainEmail = view.mainEmail !== '' && view.mainPhone !== '';
    state.canDeleteMainPhone = view.mainPhone !== '' && view.mainEmail !== '';
    state.isPublicAccount = view.isPublicAccount;
    state.isAllowedDirectChats = view.isAllowedDirectChats;
  }

  function showStep(step: ContactStep): void {
    if (step.profile) {
      showProfile(step.profile);
    }
    if (step.extras && state.pending && !state.pending.main) {
      if (state.pending.kind === 'email') {
        state.extraEmails = step.extras;
      } else {
        state.extraPhones = step.extras;
      }
    }
  }

  /** The stored values into the fields (on entering and on pull to refresh). */
  async function load(): Promise<void> {
    try {
      const editor = await profile.editor({}, options());
      showProfile(editor.profile);
      state.showTimezone = editor.showTimezone;
      state.showWeekStart = editor.showWeekStart;
      state.avatarUpload = editor.avatarUpload;
      state.timezones = editor.timezones;
      state.extraEmails = editor.extraEmails;
      state.extraPhones = editor.extraPhones;
      state.canDeleteMainEmail = editor.canDeleteMainEmail;
      state.canDeleteMainPhone = editor.canDeleteMainPhone;
      state.loaded = true;
    } catch (error) {
      report(error, 'profile.editor');
    }
  }

  /** Whether `field` differs from its stored value (its "Apply" is shown). */
  function changed(field: EditableField): boolean {
    return state.fields[field] !== state.initial[field];
  }

  /** Sends the names, time zone and week start together; the stored answer becomes the fields. */
  async function apply(): Promise<Outcome> {
    if (state.busy) {
      return { done: false };
    }
    state.busy = true;
    try {
      const { firstName, lastName, thirdName, timezone, weekStart } = state.fields;
      // A time zone or day never stored stays unsent rather than being refused.
      const params = {
        firstName,
        lastName,
        thirdName,
        ...(timezone !== '' ? { timezone } : {}),
        ...(weekStart >= 1 && weekStart <= 7 ? { weekStart } : {}),
      };
      const step = await profile.update(params, options());
      if (!step.done) {
        return { done: false, notice: step.notice ?? 'failed' };
      }
      if (step.profile) {
        showProfile(step.profile);
      }
      await wait(settleMilliseconds);
      return { done: true };
    } catch (error) {
      return report(error, 'profile.update');
    } finally {
      state.busy = false;
    }
  }

  /** Adds a main or extra contact; done: its code is to be asked for (state.pending). */
  async function addContact(kind: ContactKind, main: boolean): Promise<Outcome> {
    const typed = main ? (kind === 'email' ? state.mainEmail : state.mainPhone) : kind === 'email' ? state.newExtraEmail : state.newExtraPhone;
    const value = typed.trim();
    if (value === '') {
      return { done: false };
    }
    try {
      state.pending = { kind, main, value };
      const step = await profile.addContact({ kind, main, value }, options());
      if (!step.done) {
        state.pending = null;
        return { done: false, notice: step.notice ?? 'failed' };
      }
      showStep(step);
      if (!main) {
        if (kind === 'email') {
          state.newExtraEmail = '';
        } else {
          state.newExtraPhone = '';
        }
      }
      return { done: true };
    } catch (error) {
      state.pending = null;
      return report(error, 'profile.addContact');
    }
  }

  /**
   * Makes `value` the contact the prompt confirms. A contact added on this visit keeps its code; an
   * extra one added earlier, and every extra phone number, gets a fresh code first.
   */
  async function prepareCheck(kind: ContactKind, main: boolean, value: string): Promise<Outcome> {
    const pending = state.pending;
    const current = pending !== null && pending.kind === kind && pending.main === main && pending.value === value;
    if (current && (main || kind === 'email')) {
      return { done: true };
    }
    try {
      const step = await profile.resendContact({ kind, main, value }, options());
      if (!step.done) {
        return { done: false, notice: step.notice ?? 'failed' };
      }
      state.pending = { kind, main, value };
      showStep(step);
      return { done: true };
    } catch (error) {
      return report(error, 'profile.resendContact');
    }
  }

  /** Confirms the pending contact's code. */
  async function confirm(code: string): Promise<Outcome> {
    const pending = state.pending;
    if (!pending) {
      return { done: false };
    }
    try {
      const step = await profile.confirmContact({ ...pending, code: code.trim() }, options());
      if (!step.done) {
        return { done: false, notice: step.notice ?? 'token_invalid' };
      }
      showStep(step);
      state.pending = null;
      return { done: true };
    } catch (error) {
      return report(error, 'profile.confirmContact');
    }
  }

  /** Deletes a main contact (only while the other exists) or an extra one. */
  async function deleteContact(kind: ContactKind, main: boolean, value: string): Promise<Outcome> {
    if (main) {
      const stored = kind === 'email' ? state.profile?.mainEmail : state.profile?.mainPhone;
      if (!stored) {
        // Nothing stored yet: only the typed text goes.
        if (kind === 'email') {
          state.mainEmail = '';
        } else {
          state.mainPhone = '';
        }
        if (state.pending?.main === true && state.pending.kind === kind) {
          state.pending = null;
        }
        return { done: true };
      }
    }
    try {
      const step = await profile.deleteContact({ kind, main, value }, options());
      if (!step.done) {
        return { done: false, notice: step.notice ?? 'failed' };
      }
      if (step.profile) {
        showProfile(step.profile);
      }
      if (!main && step.extras) {
        if (kind === 'email') {
          state.extraEmails = step.extras;
        } else {
          state.extraPhones = step.extras;
        }
      } else if (!main) {
        const list = kind === 'email' ? 'extraEmails' : 'extraPhones';
        state[list] = state[list].filter((extra) => extra.value !== value);
      }
      if (state.pending?.kind === kind && state.pending.main === main && state.pending.value === value) {
        state.pending = null;
      }
      return { done: true };
    } catch (error) {
      return report(error, 'profile.deleteContact');
    }
  }

  /** Stores and sends both privacy switches; a refused change shows the values kept. */
  async function setPrivacy(change: { isPublicAccount?: boolean; isAllowedDirectChats?: boolean }): Promise<Outcome> {
    const wanted = {
      isPublicAccount: change.isPublicAccount ?? state.isPublicAccount,
      isAllowedDirectChats: change.isAllowedDirectChats ?? state.isAllowedDirectChats,
    };
    const before = { isPublicAccount: state.isPublicAccount, isAllowedDirectChats: state.isAllowedDirectChats };
    Object.assign(state, wanted);
    try {
      const answer = await profile.setPrivacy(wanted, options());
      state.isPublicAccount = answer.isPublicAccount;
      state.isAllowedDirectChats = answer.isAllowedDirectChats;
      return answer.saved ? { done: true } : failed;
    } catch (error) {
      Object.assign(state, before);
      return report(error, 'profile.setPrivacy');
    }
  }

  return { state, load, changed, apply, addContact, prepareCheck, confirm, deleteContact, setPrivacy };
}
