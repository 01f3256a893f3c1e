import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { debugState, debugConsoleEntries, resetDebugLogForTests } from '@/app/debugLog';
import { CoreError } from '@/core';
import type { ContentCheckCheckParams, ContentCheckCheckResult } from '@/core/contentCheck';
import { fakeCore } from '@/core/fakeCore.testing';
import { checkDelayMilliseconds, checkedText, createContentCheck, statusLogLabel } from './contentCheck.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

// Denies every text with "idiot" in it, answering with the id it was asked with.
const judge = ({ id, text }: ContentCheckCheckParams): ContentCheckCheckResult => ({
  id,
  verdict: /idiot/i.test(text) ? 'deny' : 'allow',
});

/** Answers held back until the test releases them, to order answers against typing. */
function heldAnswers() {
  const held: Array<() => void> = [];
  fakeCore.answers.set(
    'contentCheck.check',
    (params) => new Promise<ContentCheckCheckResult>((resolve) => held.push(() => resolve(judge(params)))),
  );
  return held;
}

const checked = () => fakeCore.callsOf('contentCheck.check').map((call) => call.params.text);

describe('the composer content check', () => {
  beforeEach(() => {
    fakeCore.reset();
    vi.useFakeTimers();
    fakeCore.answers.set('contentCheck.check', judge);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const created = () => createContentCheck({ signal: new AbortController().signal });

  it('checks the text once typing pauses, not on every keystroke', async () => {
    const check = created();
    check.changed('i');
    check.changed('id');
    check.changed('idiot');
    expect(checked()).toEqual([]);
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds);
    expect(checked()).toEqual(['idiot']);
    expect(check.state).toEqual({ status: 'deny', denied: true });
  });

  it('clears the denied flag on every change, before the new text is checked', async () => {
    const check = created();
    check.changed('idiot');
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds);
    expect(check.state.denied).toBe(true);
    check.changed('idio');
    expect(check.state.denied).toBe(false);
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds);
    expect(check.state).toEqual({ status: 'allow', denied: false });
  });

  it.each([
    ['a clean text may be sent', 'Hello <b>there</b>', true, { status: 'allow', denied: false }],
    ['an abusive text is denied', 'you <i>IDIOT</i>', false, { status: 'deny', denied: true }],
  ] as const)('checks before every send: %s', async (_case, html, allowed, state) => {
    const check = created();
    expect(await check.allowsSending(html)).toBe(allowed);
    expect(check.state).toEqual(state);
    expect(checked()).toEqual([checkedText(html)]);
  });

  it('does not ask again for a denied text that has not changed', async () => {
    const check = created();
    expect(await check.allowsSending('idiot')).toBe(false);
    expect(await check.allowsSending('idiot')).toBe(false);
    expect(checked()).toEqual(['idiot']);
  });

  it('a send check replaces a pending typing check', async () => {
    const check = created();
    check.changed('hello');
    expect(await check.allowsSending('hello')).toBe(true);
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds * 2);
    expect(checked()).toEqual(['hello']);
  });

  it("an answer for a text that has changed since does not count for the new one", async () => {
    const held = heldAnswers();
    const check = created();
    check.changed('idiot');
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds);
    check.changed('idiom');
    held[0]?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(check.state).toEqual({ status: 'allow', denied: false });
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds);
    held[1]?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(check.state).toEqual({ status: 'allow', denied: false });
    expect(checked()).toEqual(['idiot', 'idiom']);
  });

  it('a send check answers for the text it was asked about, even when typing goes on meanwhile', async () => {
    const held = heldAnswers();
    const check = created();
    const sending = check.allowsSending('idiot');
    check.changed('idiot and more');
    held[0]?.();
    expect(await sending).toBe(false);
    // The composer now holds another text: its flag waits for that text's own check.
    expect(check.state.denied).toBe(false);
  });

  it('an answer carrying another id is not taken', async () => {
    fakeCore.answers.set('contentCheck.check', ({ text }) => ({ id: 999, verdict: /idiot/.test(text) ? ('deny' as const) : ('allow' as const) }));
    const check = created();
    expect(await check.allowsSending('idiot')).toBe(true);
    expect(check.state).toEqual({ status: 'allow', denied: false });
  });

  it('a failed check answers nothing and leaves the status as it was', async () => {
    const check = created();
    expect(await check.allowsSending('idiot')).toBe(false);
    check.changed('idiot!');
    fakeCore.answers.set('contentCheck.check', () => Promise.reject(new CoreError(-32000, 'content check unavailable')));
    expect(await check.allowsSending('idiot!')).toBe(false);
    expect(check.state).toEqual({ status: 'deny', denied: false });
  });

  it('stops checking when the screen is left', async () => {
    const check = created();
    check.changed('idiot');
    check.stop();
    await vi.advanceTimersByTimeAsync(checkDelayMilliseconds * 2);
    expect(checked()).toEqual([]);
  });

  it('writes each answer to the debug log outside production builds', async () => {
    resetDebugLogForTests();
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    try {
      debugState.productionBuild = true;
      await created().allowsSending('idiot');
      expect(log).not.toHaveBeenCalled();
      debugState.productionBuild = false;
      debugState.debugMode = true;
      await created().allowsSending('idiot');
      expect(debugConsoleEntries.value).toEqual([expect.objectContaining({ label: statusLogLabel, value: '"deny"' })]);
    } finally {
      debugState.productionBuild = true;
      debugState.debugMode = false;
      log.mockRestore();
    }
  });
});

describe('the checked text', () => {
  it.each([
    ['tags go, words stay', '<b>go</b> to <i>hell</i>', 'go to hell'],
    ['a line break separates words', 'you<br>idiot', 'you\nidiot'],
    ['entities are read as characters', 'fish &amp; chips', 'fish & chips'],
  ])('%s', (_case, html, text) => {
    expect(checkedText(html)).toBe(text);
  });
});
