// What the creation sheet decides and sends: "Add" and "Done", and a secure chat's poll created
// only after the user accepts that it is not encrypted.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { addableOption, draftComplete, emptyDraft, submitPoll } from './pollDraft';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('poll draft', () => {
  it.each([
    ['a', false],
    [' a ', false],
    ['ab', true],
    ['é', false],
    ['éé', true],
  ])('an option %j may be added: %s', (name, expected) => {
    expect(addableOption(name)).toBe(expected);
  });

  it.each([
    ['complete', { question: 'When?', options: ['Sat', 'Sun'] }, true],
    ['blank question', { question: '  ', options: ['Sat', 'Sun'] }, false],
    ['one option', { question: 'When?', options: ['Sat'] }, false],
    ['an empty option does not count', { question: 'When?', options: ['Sat', ' '] }, false],
  ])('Done for a %s poll: %s', (_name, fields, expected) => {
    expect(draftComplete({ ...emptyDraft(), ...fields })).toBe(expected);
  });
});

describe('creating a poll', () => {
  beforeEach(() => fakeCore.reset());
  const draft = { ...emptyDraft(), question: 'When?', options: ['Sat', 'Sun'] };

  it('in a plain chat asks nothing', async () => {
    fakeCore.answers.set('polls.create', () => ({ pollId: '4' }));
    const confirm = vi.fn(async () => true);
    expect(await submitPoll('7', draft, confirm)).toBe(true);
    expect(confirm).not.toHaveBeenCalled();
    expect(fakeCore.calls.map((call) => call.params)).toEqual([{ chatId: '7', ...draft, plainConfirmed: false }]);
  });

  it.each([
    ['accepted', true, [false, true]],
    ['declined', false, [false]],
  ])('in a secure chat asks first (%s)', async (_name, accepted, sent) => {
    fakeCore.answers.set('polls.create', (params) => {
      if (!params.plainConfirmed) {
        throw new CoreError(-32000, 'not encrypted');
      }
      return { pollId: '4' };
    });
    expect(await submitPoll('7', draft, async () => accepted)).toBe(accepted);
    expect(fakeCore.calls.map((call) => call.params.plainConfirmed)).toEqual(sent);
  });

  it('passes any other failure on without asking', async () => {
    fakeCore.answers.set('polls.create', () => {
      throw new CoreError(-32000, 'not allowed');
    });
    const confirm = vi.fn(async () => true);
    await expect(submitPoll('7', draft, confirm)).rejects.toThrow('not allowed');
    expect(confirm).not.toHaveBeenCalled();
  });
});
