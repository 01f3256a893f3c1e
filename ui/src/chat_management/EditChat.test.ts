import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { createEditChat } from './EditChat.state';
import { chatDetails } from './testData.testing';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const screen = { signal: new AbortController().signal };

describe('edit chat', () => {
  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('chatManagement.details', () => chatDetails({ name: 'Old', description: 'Desc', avatar: 'https://a/1.png' }));
  });

  it('shows Apply per changed field for the creator only', async () => {
    const editor = createEditChat(screen, 'c1');
    await editor.load('none');
    expect([editor.changed('name'), editor.changed('description')]).toEqual([false, false]);
    editor.state.edited.name = 'New';
    expect([editor.changed('name'), editor.changed('description')]).toEqual([true, false]);
    editor.state.edited.name = 'Old';
    expect(editor.changed('name')).toBe(false);

    fakeCore.answers.set('chatManagement.details', () => chatDetails({ isCreator: false }));
    const other = createEditChat(screen, 'c1');
    await other.load('none');
    other.state.edited.name = 'New';
    expect(other.changed('name')).toBe(false);
    await other.apply();
    expect(fakeCore.callsOf('chatManagement.edit')).toEqual([]);
  });

  it('applies all three values and takes the answer as the applied ones', async () => {
    fakeCore.answers.set('chatManagement.edit', ({ name, description, avatar }) => chatDetails({ name, description, avatar }));
    const editor = createEditChat(screen, 'c1');
    await editor.load('none');
    editor.state.edited.description = ' Better ';
    await editor.apply();
    expect(fakeCore.callsOf('chatManagement.edit')[0]?.params).toEqual({ chatId: 'c1', name: 'Old', description: 'Better', avatar: 'https://a/1.png' });
    expect(editor.state.applied.description).toBe('Better');
    expect(editor.changed('description')).toBe(false);
  });

  it('keeps the edited values after a refused update and names the reason', async () => {
    fakeCore.answers.set('chatManagement.edit', () => Promise.reject(new CoreError(1, 'name too long')));
    const editor = createEditChat(screen, 'c1');
    await editor.load('none');
    editor.state.edited.name = 'x'.repeat(60);
    await editor.apply();
    expect([editor.state.edited.name.length, editor.state.applied.name, editor.state.busy, editor.state.failure]).toEqual([60, 'Old', false, 'chatManagement.errors.nameTooLong']);
  });
});
