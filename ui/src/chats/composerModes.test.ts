import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { createComposerModes } from './composerModes.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
const toasts = vi.hoisted(() => [] as string[]);
vi.mock('@/components/toasts', () => ({ showToast: async (text: string) => void toasts.push(text) }));

const screen = { signal: new AbortController().signal };
const message = { messageId: 7, chatId: 'c1', author: 'ann', html: '<p>Hello <b>you</b></p>' };

describe('composer modes', () => {
  beforeEach(() => {
    fakeCore.reset();
    toasts.length = 0;
  });

  it('replies with the author and replaces what was typed', () => {
    expect(createComposerModes(screen, 'c1').replyText(message)).toBe('@ann, ');
  });

  it('quotes until sent or cancelled', async () => {
    const modes = createComposerModes(screen, 'c1');
    modes.quote(message);
    expect(modes.state.quote).toEqual({ messageId: 7, author: 'ann', html: message.html });
    modes.clearQuote();
    expect(modes.state.quote).toBeNull();
    modes.quote(message);
    await modes.cancel();
    expect(modes.state.quote).toBeNull();
    expect(fakeCore.callsOf('actions.cancelEdit')).toEqual([]);
  });

  it('edits: the text comes from the core, a quoting message keeps its quote, and saving leaves the mode', async () => {
    fakeCore.answers.set('actions.startEdit', () => ({ text: '<p>Hi</p>', quoteAuthor: '@bob', quoteHtml: 'earlier' }));
    fakeCore.answers.set('actions.saveEdit', () => ({}));
    const modes = createComposerModes(screen, 'c1');
    expect(await modes.startEdit(message)).toBe('<p>Hi</p>');
    expect(modes.state.editing).toEqual(message);
    expect(modes.state.quote).toEqual({ messageId: undefined, author: 'bob', html: 'earlier' });
    // The quote of an edited message is not the composer's to drop.
    modes.clearQuote();
    expect(modes.state.quoteFromEdit).toBe(true);
    expect(modes.state.quote).not.toBeNull();

    expect(await modes.saveEdit('<p> </p>')).toBe(false);
    expect(toasts).toEqual(['Your message cannot be empty']);
    expect(fakeCore.callsOf('actions.saveEdit')).toEqual([]);

    expect(await modes.saveEdit('<p>Hi there</p>')).toBe(true);
    expect(fakeCore.callsOf('actions.saveEdit').map((call) => call.params)).toEqual([{ chatId: 'c1', messageId: 7, text: '<p>Hi there</p>' }]);
    expect(modes.state.editing).toBeNull();
    expect(modes.state.quote).toBeNull();
  });

  it('keeps editing when the save fails, and clears the busy mark on every path', async () => {
    fakeCore.answers.set('actions.startEdit', () => ({ text: 'x', quoteAuthor: '', quoteHtml: '' }));
    fakeCore.answers.set('actions.saveEdit', () => {
      throw new CoreError(1, 'service unreachable');
    });
    const modes = createComposerModes(screen, 'c1');
    await modes.startEdit(message);
    expect(await modes.saveEdit('y')).toBe(false);
    expect(modes.state.editing).toEqual(message);
    expect(modes.state.saving).toBe(false);
    expect(toasts).toEqual(['The message was not changed']);

    await modes.cancel();
    expect(modes.state.editing).toBeNull();
    expect(fakeCore.callsOf('actions.cancelEdit').map((call) => call.params)).toEqual([{ chatId: 'c1' }]);
  });

  it('does not enter editing for a message the core refuses', async () => {
    fakeCore.answers.set('actions.startEdit', () => {
      throw new CoreError(1, 'not yours');
    });
    const modes = createComposerModes(screen, 'c1');
    expect(await modes.startEdit(message)).toBeNull();
    expect(modes.state.editing).toBeNull();
  });
});
