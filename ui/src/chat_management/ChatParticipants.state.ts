// The participants screen's state: the users and, for the creator, the sent invitations with a
// segment for each. Removing a user, cancelling an invitation and inviting answer the new lists;
// after inviting the "Invited" segment shows. The contact picker offers nobody already listed.
import { computed, reactive } from 'vue';
import type { ScreenSignal } from '@/app/screenLifecycle';
import { chatManagement, type Invitation, type Member } from '@/core/chat_management';
import { failureText, reportFailure } from './report';

export type ParticipantsSegment = 'users' | 'invited';

export interface ChatParticipantsState {
  loaded: boolean;
  isCreator: boolean;
  users: Member[];
  invited: Invitation[];
  segment: ParticipantsSegment;
  busy: boolean;
  failure: string;
}

export function createChatParticipants(screen: ScreenSignal, chatId: string) {
  const state = reactive<ChatParticipantsState>({ loaded: false, isCreator: false, users: [], invited: [], segment: 'users', busy: false, failure: '' });
  const listed = computed(() => [...state.users.map((user) => user.username), ...state.invited.map((invitation) => invitation.username)]);

  async function load(reload: 'none' | 'full'): Promise<void> {
    try {
      const answer = await chatManagement.participants({ chatId, reload }, { signal: screen.signal });
      state.isCreator = answer.isCreator;
      state.users = answer.users;
      state.invited = answer.isCreator ? answer.invited : [];
      if (!answer.isCreator) {
        state.segment = 'users';
      }
    } catch (error) {
      reportFailure(error, 'chatManagement.participants');
    } finally {
      state.loaded = true;
    }
  }

  async function run(label: string, step: () => Promise<void>): Promise<boolean> {
    if (state.busy) {
      return false;
    }
    state.busy = true;
    state.failure = '';
    try {
      await step();
      return true;
    } catch (error) {
      if (reportFailure(error, label)) {
        state.failure = failureText(error);
      }
      return false;
    } finally {
      state.busy = false;
    }
  }

  function remove(user: Member): Promise<boolean> {
    return run('chatManagement.removeParticipant', async () => {
      if (!user.removable) {
        throw new Error('not removable');
      }
      state.users = (await chatManagement.removeParticipant({ chatId, username: user.username }, { signal: screen.signal })).users;
    });
  }

  function cancelInvitation(invitation: Invitation): Promise<boolean> {
    return run('chatManagement.cancelInvitation', async () => {
      state.invited = (await chatManagement.cancelInvitation({ chatId, inviteId: invitation.inviteId }, { signal: screen.signal })).invited;
    });
  }

  function invite(usernames: readonly string[]): Promise<boolean> {
    return run('chatManagement.invite', async () => {
      if (usernames.length === 0) {
        return;
      }
      state.invited = (await chatManagement.invite({ chatId, usernames: [...usernames] }, { signal: screen.signal })).invited;
      state.segment = 'invited';
    });
  }

  return { state, listed, load, remove, cancelInvitation, invite };
}
