// Calls between real clients through the devserver's stand-in meeting service: the callee's
// incoming-call poll opens the ringing view; a declined call is "Dropped" for the caller, one never
// answered "Missed" for the callee, and an accepted one shows its duration in both histories. A
// `call` frame ending the open room returns to the history; a frame of another room does nothing.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';

import { checkAccessibility, useSignedInClients, type SignedInClient } from './support';

const testId = (id: string) => `[data-testid="${id}"]`;
const pageReady = (page: Page) => page.evaluate(() => document.documentElement.dataset.pageReady);
const path = (page: Page) => page.evaluate(() => location.pathname);
const query = (page: Page, key: string) => page.evaluate((key) => new URLSearchParams(location.search).get(key), key);

let serial = 0;
const uniqueName = (base: string) => `${base}_${Date.now().toString(36)}${(serial += 1)}`;

/** The stand-in meeting page inside the call screen's sandboxed frame. */
const meeting = (page: Page) => page.frameLocator(testId('meeting-frame')).frameLocator('iframe');

/** A starts a call to B from the call screen's address; answers the room the screen moved to. */
async function call(caller: SignedInClient, callee: SignedInClient): Promise<string> {
  await caller.open(`/calls/call?to=${callee.username}&crn=call_0_${caller.username}_x`);
  await expect.poll(() => pageReady(caller.page), { timeout: 20_000 }).toBe('Call');
  await caller.page.locator(testId('call-phase')).waitFor({ timeout: 15_000 });
  const room = await query(caller.page, 'crn');
  expect(room).toMatch(new RegExp(`^call_\\d+_${caller.username}_[0-9a-z]+$`));
  expect(await query(caller.page, 'to')).toBe(callee.username);
  return room!;
}

/** B, on its history, is taken to the ringing view by the incoming-call poll. */
async function ringing(callee: SignedInClient, caller: SignedInClient, room: string): Promise<void> {
  await callee.page.locator(testId('call-ringing')).waitFor({ timeout: 12_000 });
  expect(await query(callee.page, 'from')).toBe(caller.username);
  expect(await query(callee.page, 'crn')).toBe(room);
  expect(await callee.page.locator(testId('call-phase')).getAttribute('data-phase')).toBe('incoming');
}

async function openHistory(client: SignedInClient): Promise<void> {
  await client.open('/calls');
  await expect.poll(() => pageReady(client.page), { timeout: 20_000 }).toBe('Calls');
}

/** The kind and duration of the history's newest record, once the history shows one of `kinds`. */
async function newestRecord(client: SignedInClient, kinds: string[]): Promise<{ kind: string; word: string; duration: string }> {
  const row = client.page.locator(testId('call-row')).first();
  await expect.poll(async () => (await row.count()) > 0 && kinds.includes((await row.getAttribute('data-kind')) ?? ''), { timeout: 15_000 }).toBe(true);
  return {
    kind: (await row.getAttribute('data-kind')) ?? '',
    word: (await row.locator(testId('call-row-kind')).textContent()) ?? '',
    duration: (await row.locator(testId('call-row-duration')).count()) > 0 ? ((await row.locator(testId('call-row-duration')).textContent()) ?? '') : '',
  };
}

describe('calls between clients', () => {
  const { shared, signedIn } = useSignedInClients();

  it('B declines A\'s call: nothing is sent while it rings, and A\'s history shows "Dropped"', async () => {
    const ann = await signedIn(uniqueName('cann'), { first_name: 'Ann', last_name: 'Lee' });
    const ben = await signedIn(uniqueName('cben'));
    await openHistory(ben);
    const room = await call(ann, ben);
    expect(await ann.page.locator(testId('call-phase')).getAttribute('data-phase')).toBe('calling');
    await ringing(ben, ann, room);
    await checkAccessibility(ben.page, 'ringing view');
    await ben.page.locator(testId('call-decline')).click();
    await expect.poll(() => path(ben.page), { timeout: 10_000 }).toBe('/calls');
    // The server ends the room: A's call screen returns to the history.
    await expect.poll(() => path(ann.page), { timeout: 15_000 }).toBe('/calls');
    await openHistory(ann);
    expect(await newestRecord(ann, ['dropped'])).toMatchObject({ kind: 'dropped', word: 'Dropped' });
    await checkAccessibility(ann.page, 'call history');
  });

  it('a call B never answers is "Missed" for B when A cancels it', async () => {
    const ann = await signedIn(uniqueName('mann'));
    const ben = await signedIn(uniqueName('mben'));
    await openHistory(ben);
    const room = await call(ann, ben);
    await ringing(ben, ann, room);
    await ann.page.locator(testId('call-menu')).click();
    await ann.page.locator(testId('call-menu-cancelCall')).click();
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/calls');
    // The ended room takes B's ringing view back to the history.
    await expect.poll(() => path(ben.page), { timeout: 15_000 }).toBe('/calls');
    expect(await newestRecord(ben, ['missed'])).toEqual({ kind: 'missed', word: 'Missed', duration: '' });
    await openHistory(ann);
    expect(await newestRecord(ann, ['dropped'])).toMatchObject({ kind: 'dropped', duration: '(00:00:00)' });
  });

  it('a call B never answers while A hangs up is "Missed" for B; an accepted one shows its duration in both histories', async () => {
    const ann = await signedIn(uniqueName('hann'));
    const ben = await signedIn(uniqueName('hben'));
    await openHistory(ben);

    const unanswered = await call(ann, ben);
    await ringing(ben, ann, unanswered);
    await meeting(ann.page).getByRole('button', { name: 'Hang up' }).click({ timeout: 15_000 });
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/calls');
    await expect.poll(() => path(ben.page), { timeout: 15_000 }).toBe('/calls');
    expect(await newestRecord(ben, ['missed'])).toEqual({ kind: 'missed', word: 'Missed', duration: '' });

    const answered = await call(ann, ben);
    await ringing(ben, ann, answered);
    await ben.page.locator(testId('call-accept')).click();
    await ben.page.locator(testId('meeting-frame')).waitFor({ timeout: 10_000 });
    await meeting(ann.page).getByRole('button', { name: 'Join' }).click({ timeout: 15_000 });
    await meeting(ben.page).getByRole('button', { name: 'Join' }).click({ timeout: 15_000 });
    await expect.poll(() => ann.page.locator(testId('call-phase')).getAttribute('data-phase')).toBe('meeting');
    await new Promise((wait) => setTimeout(wait, 1500));
    // A hangs up: the server ends the room, which takes B's call screen back to the history.
    await meeting(ann.page).getByRole('button', { name: 'Hang up' }).click();
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/calls');
    await expect.poll(() => path(ben.page), { timeout: 10_000 }).toBe('/calls');
    for (const [client, kind] of [
      [ann, 'outgoing'],
      [ben, 'incoming'],
    ] as const) {
      await openHistory(client);
      const record = await newestRecord(client, [kind]);
      expect(record.kind).toBe(kind);
      expect(record.duration).toMatch(/^\(\d\d:\d\d:\d\d\)$/);
      expect(record.duration).not.toBe('(00:00:00)');
    }
  });

  it('a call frame ending the open room returns to the history; one of another room does nothing', async () => {
    const ann = await signedIn(uniqueName('fann'));
    const ben = await signedIn(uniqueName('fben'));
    const room = `call_${Date.now()}_${ben.username}_abc`;
    await ann.open(`/calls/call?crn=${room}&users=${ben.username},${ann.username}`);
    await ann.page.locator(testId('meeting-frame')).waitFor({ timeout: 20_000 });
    expect(await ann.page.locator(testId('call-label')).textContent()).toBe(`@${ben.username}`);
    const { devserver } = shared;
    await expect
      .poll(async () => ((await devserver.request('GET', '/dev/channels/call')) as unknown[]).length, { timeout: 10_000 })
      .toBeGreaterThan(0);
    const frame = (roomName: string) =>
      devserver.request('POST', '/dev/channels/send', {
        channel: 'call',
        username: ann.username,
        frame: JSON.stringify([{ room_name: roomName, is_ended: true }]),
      });
    await frame(`${room}_other`);
    await new Promise((wait) => setTimeout(wait, 1000));
    expect(await path(ann.page)).toBe('/calls/call');
    await frame(room);
    await expect.poll(() => path(ann.page), { timeout: 10_000 }).toBe('/calls');
  });
});
