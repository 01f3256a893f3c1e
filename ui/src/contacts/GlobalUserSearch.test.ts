import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import type { FoundUser } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { addOutcomeText } from './contactActions';
import { searchDelayMilliseconds } from './debouncedSearch';
import { createGlobalUserSearch } from './GlobalUserSearch.state';
import { englishText } from '@/app/catalogues';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const found = (username: string, fields: Partial<FoundUser> = {}): FoundUser => ({
  username,
  name: username,
  avatar: '',
  self: false,
  inContacts: false,
  ...fields,
});

describe('global user search', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('clears the results on every change and searches half a second after the last one with the text then', async () => {
    fakeCore.answers.set('users.globalSearch', (params) => ({ users: [found(`${params.text}-1`)] }));
    const search = createGlobalUserSearch({ signal: new AbortController().signal });
    search.input('al');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    search.input('ali ');
    expect(search.state).toMatchObject({ searching: true, results: [] });
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds - 1);
    expect(fakeCore.callsOf('users.globalSearch')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fakeCore.callsOf('users.globalSearch').map((call) => call.params)).toEqual([{ text: 'ali' }]);
    expect(search.state).toMatchObject({ searching: false, searched: true, results: [found('ali-1')] });

    search.input('   ');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds * 2);
    expect(fakeCore.callsOf('users.globalSearch')).toHaveLength(1);
    expect(search.state).toMatchObject({ searching: false, searched: false, results: [] });
  });

  it('leaving the page stops a search that has not answered, so its answer is not shown', async () => {
    let answer: (value: { users: FoundUser[] }) => void = () => undefined;
    fakeCore.answers.set('users.globalSearch', () => new Promise((resolve) => (answer = resolve)));
    const search = createGlobalUserSearch({ signal: new AbortController().signal });
    search.input('bob');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    search.stop();
    answer({ users: [found('bob')] });
    await vi.advanceTimersByTimeAsync(0);
    expect(search.state).toMatchObject({ searching: false, results: [] });
  });

  it.each([
    { outcome: 'added', inContacts: true, title: 'Success!', text: 'User has been added to your contacts' },
    { outcome: 'already', inContacts: true, title: "You can't add this contact", text: 'This user has already been added to your contact list' },
    { outcome: 'notSynced', inContacts: false, title: 'Contacts not synchronised yet', text: undefined },
  ] as const)('adding a found user tells "$title" ($outcome)', async ({ outcome, inContacts, title, text }) => {
    fakeCore.answers.set('users.globalSearch', () => ({ users: [found('bob')] }));
    fakeCore.answers.set('contacts.add', () => ({ outcome }));
    const search = createGlobalUserSearch({ signal: new AbortController().signal });
    search.input('bob');
    await vi.advanceTimersByTimeAsync(searchDelayMilliseconds);
    const [bob] = search.state.results;
    expect(await search.add(bob!)).toBe(outcome);
    expect(fakeCore.callsOf('contacts.add')[0]?.params).toEqual({ username: 'bob' });
    expect(search.state.results[0]?.inContacts).toBe(inContacts);
    const keys = addOutcomeText(outcome);
    expect(englishText(keys.header)).toBe(title);
    if (text) {
      expect(englishText(keys.message)).toBe(text);
    }
  });

  it('a failed addition answers null and changes nothing', async () => {
    fakeCore.answers.set('contacts.add', () => Promise.reject(new CoreError(-32000, 'refused', 500, null)));
    const search = createGlobalUserSearch({ signal: new AbortController().signal });
    expect(await search.add(found('bob'))).toBeNull();
  });
});
