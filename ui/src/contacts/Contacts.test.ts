import { IonicVue } from '@ionic/vue';
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import * as navigation from '@/app/navigation';
import { root } from '@/app/rootScreen';
import { CoreError } from '@/core';
import type { ContactEntry, ContactLists } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { createContacts } from './Contacts.state';
import { profilePath } from './contactActions';
import { userMenu } from './contactMenus';
import Contacts from './Contacts.vue';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
vi.mock('@/app/useScreenLifecycle', async () => (await import('@/app/screenLifecycle.testing')).enteredOnMount);

const bob: ContactEntry = { name: 'bob', username: 'bob', phones: ['+15550001'], emails: [] };
const carol: ContactEntry = { name: 'carol', username: 'carol', phones: [], emails: ['carol@example.org'] };
const dave: ContactEntry = { name: 'Dave Miller', phones: ['+15550002'], emails: [] };
const lists = (fields: Partial<ContactLists> = {}): ContactLists => ({ users: [bob, carol], system: [dave], keyMissing: false, ...fields });
const refused = () => Promise.reject(new CoreError(-32000, 'refused', 500, null));

describe('contacts screen', () => {
  beforeEach(() => fakeCore.reset());
  afterEach(() => vi.restoreAllMocks());

  async function opened(first: ContactLists = lists()) {
    fakeCore.answers.set('contacts.list', () => first);
    const contacts = createContacts({ signal: new AbortController().signal });
    await contacts.load();
    return contacts;
  }

  it('shows the matched users and the address book from the local lists', async () => {
    const contacts = await opened();
    expect(contacts.state).toMatchObject({ users: [bob, carol], system: [dave], loaded: true, busy: false, keyMissing: false, tab: 'users' });
  });

  it('a first load that fails says so, and a later one that works shows the lists', async () => {
    fakeCore.answers.set('contacts.list', refused);
    const contacts = createContacts({ signal: new AbortController().signal });
    await contacts.load();
    expect(contacts.state).toMatchObject({ loaded: false, loadFailed: true });
    fakeCore.answers.set('contacts.list', () => lists());
    await contacts.load();
    expect(contacts.state).toMatchObject({ loaded: true, loadFailed: false, users: [bob, carol] });
  });

  it('an import tells how many people the file held and shows the matched users; a cancelled dialog tells nothing', async () => {
    const contacts = await opened(lists({ users: [] }));
    contacts.showTab('system');
    fakeCore.answers.set('contacts.importFile', () => ({ imported: 0, lists: lists({ users: [] }) }));
    expect(await contacts.importFile()).toBe('cancelled');
    expect(contacts.state.tab).toBe('system');

    fakeCore.answers.set('contacts.importFile', () => ({ imported: 3, lists: lists() }));
    expect(await contacts.importFile()).toEqual({ imported: 3 });
    expect(contacts.state).toMatchObject({ users: [bob, carol], tab: 'users' });
  });

  it('failed operations leave the lists as they were and say so', async () => {
    const contacts = await opened();
    for (const method of ['contacts.importFile', 'contacts.resync', 'contacts.deleteAll', 'contacts.uploadBackup', 'contacts.list'] as const) {
      fakeCore.answers.set(method, refused);
    }
    expect(await contacts.importFile()).toBe('failed');
    expect(await contacts.resync()).toBe(false);
    expect(await contacts.deleteAll()).toBe(false);
    expect(await contacts.uploadBackup()).toBe(false);
    await contacts.load();
    expect(contacts.state).toMatchObject({ users: [bob, carol], system: [dave], busy: false, loadFailed: false });
  });

  it('deleting everything empties both lists, and a list fetched across it does not bring them back', async () => {
    const contacts = await opened();
    let answerLoad: (value: ContactLists) => void = () => undefined;
    fakeCore.answers.set('contacts.list', () => new Promise<ContactLists>((resolve) => (answerLoad = resolve)));
    const load = contacts.load();
    fakeCore.answers.set('contacts.deleteAll', () => ({}));
    expect(await contacts.deleteAll()).toBe(true);
    answerLoad(lists());
    await load;
    expect(contacts.state).toMatchObject({ users: [], system: [] });
  });

  it('a matched user offers a chat and a call, except oneself, whose profile is the account screen', () => {
    root.username = 'bob';
    expect(userMenu('carol').map((entry) => entry.name)).toEqual(['viewProfile', 'startChat', 'makeCall']);
    expect(userMenu('bob').map((entry) => entry.name)).toEqual(['viewProfile']);
    expect([profilePath('bob'), profilePath('carol'), profilePath('a b')]).toEqual(['/account', '/user/carol', '/user/a%20b']);
    root.username = null;
  });
});

describe('contacts screen as mounted', () => {
  beforeEach(() => fakeCore.reset());

  async function mounted(answer: ContactLists) {
    fakeCore.answers.set('contacts.list', () => answer);
    const wrapper = mount(Contacts, { global: { plugins: [IonicVue, createAppI18n()] } });
    await flushPromises();
    return wrapper;
  }

  it('without the private key it says so, offers the key backup screen and calls nothing else', async () => {
    const navigated: string[] = [];
    vi.spyOn(navigation, 'navigate').mockImplementation((path) => void navigated.push(path));
    const wrapper = await mounted({ users: [], system: [], keyMissing: true });
    expect(wrapper.find('[data-testid="contacts-key-missing"]').text()).toContain('Restore your encryption key');
    expect(wrapper.find('[data-testid="contacts-tabs"]').exists()).toBe(false);
    await wrapper.find('[data-testid="contacts-key-backup"]').trigger('click');
    expect(navigated).toEqual(['/account/key-backup-management']);
    expect(fakeCore.calls.map((call) => call.method)).toEqual(['contacts.list']);
    wrapper.unmount();
  });

  it('without the private key, lists stored earlier stay shown below the notice', async () => {
    const wrapper = await mounted(lists({ keyMissing: true }));
    expect(wrapper.find('[data-testid="contacts-key-missing"]').exists()).toBe(true);
    expect(wrapper.findAll('[data-testid="contact-row-name"]').map((name) => name.text())).toEqual(['bob', 'carol']);
    wrapper.unmount();
  });

  it('lists the shown tab and offers the import when it is empty', async () => {
    const wrapper = await mounted(lists({ users: [] }));
    expect(wrapper.find('[data-testid="contacts-empty"]').text()).toContain('None of your contacts use corvexa yet.');
    expect(wrapper.find('[data-testid="contacts-import"]').exists()).toBe(true);
    wrapper.unmount();
  });
});
