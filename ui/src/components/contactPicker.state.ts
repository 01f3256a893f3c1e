// The contact picker's state over the core's chatManagement.pickContacts: the matched contacts
// whose name contains the search text (asked 100 ms after the last change; a cleared text shows
// all), and the user names picked so far, each at most once. The core marks who may be added:
// never the user, nor anyone the caller lists as excluded (already in the chat or the call).
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { isNoResult } from '@/core';
import { chatManagement, type PickerContact } from '@/core/chat_management';

export const pickerSearchDelayMilliseconds = 100;

export interface ContactPickerState {
  term: string;
  loaded: boolean;
  hasContacts: boolean;
  contacts: PickerContact[];
  picked: string[];
}

export type PickerButton = 'add' | 'remove' | 'none';

export function createContactPicker(screen: ScreenSignal, excluded: () => readonly string[]) {
  const state = reactive<ContactPickerState>({ term: '', loaded: false, hasContacts: false, contacts: [], picked: [] });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searches = 0;

  async function search(): Promise<void> {
    const search = ++searches;
    try {
      const answer = await chatManagement.pickContacts({ term: state.term.trim(), excluded: [...excluded()] }, { signal: screen.signal });
      if (search === searches) {
        state.hasContacts = answer.hasContacts;
        state.contacts = answer.contacts;
        state.loaded = true;
      }
    } catch (error) {
      if (!isNoResult(error)) {
        debugLog(error instanceof Error ? error.message : error, 'chatManagement.pickContacts');
      }
    }
  }

  /** Opening the sheet: nothing picked, the whole list. */
  function open(): Promise<void> {
    clearTimeout(timer);
    state.term = '';
    state.picked = [];
    state.loaded = false;
    return search();
  }

  /** A change of the search bar's text. */
  function input(term: string): void {
    state.term = term;
    clearTimeout(timer);
    searches += 1;
    timer = setTimeout(() => void search(), pickerSearchDelayMilliseconds);
  }

  function buttonOf(contact: PickerContact): PickerButton {
    if (state.picked.includes(contact.username)) {
      return 'remove';
    }
    return contact.canAdd ? 'add' : 'none';
  }

  function toggle(contact: PickerContact): void {
    const button = buttonOf(contact);
    if (button === 'remove') {
      state.picked = state.picked.filter((username) => username !== contact.username);
    } else if (button === 'add') {
      state.picked = [...state.picked, contact.username];
    }
  }

  function stop(): void {
    clearTimeout(timer);
    searches += 1;
  }

  return { state, open, input, buttonOf, toggle, stop };
}
