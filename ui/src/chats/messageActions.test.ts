import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { pollSheetOf } from '@/polls/pollSheets';
import { copyMessage, deleteMessage, runMessageAction } from './messageActions';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const confirmations = vi.hoisted(() => ({ answer: false, asked: [] as string[] }));
vi.mock('@/components/dialogs', () => ({
  confirmAction: async (question: string) => {
    confirmations.asked.push(question);
    return confirmations.answer;
  },
}));
vi.mock('@/components/toasts', () => ({ showToast: async () => undefined }));

const screen = { signal: new AbortController().signal };
const message = { messageId: 7, chatId: 'c1', author: 'ann', html: '<p>Hi</p>' };

describe('message actions', () => {
  beforeEach(() => {
    fakeCore.reset();
    confirmations.asked.length = 0;
    fakeCore.answers.set('actions.delete', () => ({}));
  });

  it.each([
    [false, 0],
    [true, 1],
  ])('deletes only after the question is confirmed (confirmed: %s)', async (answer, calls) => {
    confirmations.answer = answer;
    expect(await deleteMessage(message, screen)).toBe(answer);
    expect(confirmations.asked).toEqual(['Are you sure you want to delete this message?']);
    expect(fakeCore.callsOf('actions.delete')).toHaveLength(calls);
  });

  it('hands the page the steps that are its own', async () => {
    const hooks = { quote: vi.fn(), reply: vi.fn(), forward: vi.fn(), tags: vi.fn(), history: vi.fn(), bookmarked: vi.fn() };
    fakeCore.answers.set('actions.bookmark', ({ on }) => ({ isBookmarked: on }));
    for (const action of ['quote', 'reply', 'forward', 'tags', 'history', 'addBookmark'] as const) {
      await runMessageAction(action, message, screen, hooks);
    }
    for (const hook of [hooks.quote, hooks.reply, hooks.forward, hooks.tags, hooks.history]) {
      expect(hook).toHaveBeenCalledWith(message);
    }
    expect(hooks.bookmarked).toHaveBeenCalledWith(message, true);
    expect(fakeCore.callsOf('actions.bookmark').map((call) => call.params)).toEqual([{ chatId: 'c1', messageId: 7, on: true }]);
  });

  it("runs a poll message's poll entries: the sheets of its card, and deleting after the question", async () => {
    const pollMessage = { ...message, poll: { pollId: 'p9' } };
    await runMessageAction('pollResults', pollMessage, screen, {});
    expect(pollSheetOf('p9')).toBe('results');
    await runMessageAction('editPollOptions', pollMessage, screen, {});
    expect(pollSheetOf('p9')).toBe('options');
    fakeCore.answers.set('polls.delete', () => ({}));
    confirmations.answer = true;
    await runMessageAction('deletePoll', pollMessage, screen, {});
    expect(fakeCore.callsOf('polls.delete').map((call) => call.params)).toEqual([{ chatId: 'c1', pollId: 'p9', messageId: 7 }]);
    // A message without a poll does nothing for them.
    await runMessageAction('deletePoll', message, screen, {});
    expect(fakeCore.callsOf('polls.delete')).toHaveLength(1);
  });

  it('copies the stored text, and a failure is raised', async () => {
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await copyMessage(message);
    expect(writeText).toHaveBeenCalledWith('<p>Hi</p>');
    await expect(copyMessage(message)).rejects.toThrow('denied');
    expect(consoleError).toHaveBeenCalledWith('Failed to copy!');
    consoleError.mockRestore();
  });
});
