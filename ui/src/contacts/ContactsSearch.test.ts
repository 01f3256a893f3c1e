import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ContactEntry } from '@/core/contacts';
import { fakeCore } from '@/core/fakeCore.testing';
import { createContactsSearch } from './ContactsSearch.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const bob: ContactEntry = { name: 'bob', username: 'bob', phones: ['+15550001'], emails: [] };
const dave: ContactEntry = { name: 'Dave', phones: ['+15550002'], emails: [] };

describe('contact search', () => {
  beforeEach(() => fakeCore.reset());

  it('filters by the exact text typed, shows nothing for an empty one, and keeps only the latest answer', async () => {
    const answers = new Map<string, (value: { users: ContactEntry[]; system: ContactEntry[] }) => void>();
    fakeCore.answers.set('contacts.search', (params) => new Promise((resolve) => answers.set(params.text, resolve)));
    const search = createContactsSearch({ signal: new AbortController().signal });

    const first = search.input('b');
    const second = search.input('bo');
    answers.get('bo')?.({ users: [bob], system: [] });
    await second;
    answers.get('b')?.({ users: [bob], system: [dave] });
    await first;
    expect(fakeCore.callsOf('contacts.search').map((call) => call.params)).toEqual([{ text: 'b' }, { text: 'bo' }]);
    expect(search.state).toMatchObject({ users: [bob], system: [], searched: true });

    await search.input('');
    expect(search.state).toMatchObject({ users: [], system: [], searched: false });
    expect(fakeCore.callsOf('contacts.search')).toHaveLength(2);
  });
});
