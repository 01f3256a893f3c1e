// The contacts import through corvexa-web: the open-file dialog answers the named vCard, the core
// reads it and synchronises against the devserver; a second machine of the same user keeps its
// own device list beside the first one's.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

import { useSignedInClients } from './support';

interface Entry {
  name: string;
  username?: string;
  phones: string[];
  emails: string[];
}
interface Lists {
  users: Entry[];
  system: Entry[];
  keyMissing: boolean;
}

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

const folder = mkdtempSync(join(tmpdir(), 'corvexa-e2e-import-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe('contacts import', () => {
  const { shared, signedIn } = useSignedInClients();

  it('matches the two users among three imported people; a second machine keeps its own list', async () => {
    const bob = uniqueName('ibob');
    const cat = uniqueName('icat');
    await shared.devserver.request('POST', '/dev/accounts', { username: bob, email: `${bob}@example.com`, phone: '+447700900301' });
    await shared.devserver.request('POST', '/dev/accounts', { username: cat, email: `${cat}@example.com` });
    const file = join(folder, 'people.vcf');
    writeFileSync(
      file,
      [
        'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nTEL;TYPE=CELL:+44 7700 900301\r\nEND:VCARD',
        `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cat Jones\r\nEMAIL:${cat.toUpperCase()}@Example.com\r\nEND:VCARD`,
        'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dan Brown\r\nTEL:+44 7700 900399\r\nEND:VCARD\r\n',
      ].join('\r\n'),
    );

    const username = uniqueName('iann');
    const first = await signedIn(username, {}, { throughLogin: true, openFile: file });
    const imported = await first.control.call<{ imported: number; lists: Lists }>('contacts.importFile');
    expect(imported.imported).toBe(3);
    expect(imported.lists.keyMissing).toBe(false);
    expect(imported.lists.system.map((entry) => entry.name)).toEqual(['Bob Stone', 'Cat Jones', 'Dan Brown']);
    expect(imported.lists.users.map((entry) => entry.username)).toEqual([bob, cat]);

    // The same user on another machine (its own installation, the same system): no file to import.
    const second = await signedIn(username, {}, { throughLogin: true });
    const lists = await second.control.call<Lists>('contacts.list');
    expect(lists.system).toHaveLength(3);
    const token = (await second.stored('stored_account_access_token')) as string;
    const devices = (await shared.devserver.request('GET', '/api-general/contacts/v1/devices-contacts/', undefined, token)) as {
      data: { device_id: string }[];
    };
    const ids = devices.data.map((list) => list.device_id);
    expect(ids).toHaveLength(2);
    expect(new Set(ids).size).toBe(2);
    expect(ids.every((id) => id.startsWith(`${username}-`))).toBe(true);
  });
});
