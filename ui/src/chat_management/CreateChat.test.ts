import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import { canCreate, createCreateChat, personalFromQuery } from './CreateChat.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const screen = { signal: new AbortController().signal };

describe('create chat rules', () => {
  it.each([
    ['personal with a participant', { personal: true, participants: ['ann'], name: '', description: '' }, true],
    ['personal without participants', { personal: true, participants: [], name: 'n', description: 'd' }, false],
    ['public with name and description', { personal: false, participants: [], name: 'n', description: 'd' }, true],
    ['public without a description', { personal: false, participants: ['ann'], name: 'n', description: '  ' }, false],
    ['public without a name', { personal: false, participants: [], name: '', description: 'd' }, false],
  ])('%s', (_case, form, expected) => {
    expect(canCreate(form)).toBe(expected);
  });

  it.each([
    ['true', true],
    ['false', false],
    [undefined, false],
    [['true'], false],
  ])('the personal query %j gives %s', (query, expected) => {
    expect(personalFromQuery(query)).toBe(expected);
  });
});

describe('create chat', () => {
  beforeEach(() => fakeCore.reset());

  it('creates a secure personal chat with the picked participants, clears the form and opens the chat', async () => {
    fakeCore.answers.set('chats.create', () => ({ chatId: 'c9' }));
    const opened = vi.fn();
    const form = createCreateChat(screen, true, opened);
    form.addParticipants(['ann', 'bob']);
    form.addParticipants(['ann']);
    form.state.secure = true;
    form.state.name = ' Team ';
    await form.create();
    expect(fakeCore.callsOf('chats.create').map((call) => call.params)).toEqual([
      { name: 'Team', description: '', avatar: '', participants: ['ann', 'bob'], isPublic: false, isSecure: true },
    ]);
    expect(opened).toHaveBeenCalledWith('c9');
    expect([form.state.participants, form.state.name, form.state.busy]).toEqual([[], '', false]);
  });

  it('never sends a public chat as secure nor with participants', async () => {
    fakeCore.answers.set('chats.create', () => ({ chatId: 'c1' }));
    const form = createCreateChat(screen, false, () => {});
    Object.assign(form.state, { secure: true, participants: ['ann'], name: 'N', description: 'D' });
    await form.create();
    expect(fakeCore.callsOf('chats.create')[0]?.params).toMatchObject({ participants: [], isPublic: true, isSecure: false });
  });

  it('clears the busy mark after a failure, keeps the form and names a missing public key', async () => {
    fakeCore.answers.set('chats.create', () => Promise.reject(new CoreError(1, 'a participant has no public key')));
    const opened = vi.fn();
    const form = createCreateChat(screen, true, opened);
    form.addParticipants(['ann']);
    const creating = form.create();
    expect(form.state.busy).toBe(true);
    // A second press while busy sends nothing.
    await form.create();
    await creating;
    expect(fakeCore.callsOf('chats.create')).toHaveLength(1);
    expect(opened).not.toHaveBeenCalled();
    expect([form.state.busy, form.state.participants, form.state.failure]).toEqual([false, ['ann'], 'chatManagement.errors.noPublicKey']);
  });

  it('sends nothing while the rule disables Create', async () => {
    const form = createCreateChat(screen, true, () => {});
    await form.create();
    expect(fakeCore.calls).toEqual([]);
  });

  it('reflects the P2P setting without sending it', async () => {
    fakeCore.answers.set('settings.get', () => ({ value: true }));
    const form = createCreateChat(screen, true, () => {});
    await form.loadP2pSetting();
    expect(form.state.p2p).toBe(true);
    expect(fakeCore.callsOf('settings.get')[0]?.params).toEqual({ key: 'stored_settings_createP2PChats' });
  });
});
