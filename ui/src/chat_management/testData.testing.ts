// Small records for the chat management screens' tests.
import type { ChatDetails, Member } from '@/core/chat_management';

export const member = (username: string, fields: Partial<Member> = {}): Member => ({ username, fullname: '', avatar: '', isSelf: false, removable: true, ...fields });

export function chatDetails(fields: Partial<ChatDetails> = {}): ChatDetails {
  return {
    chatId: 'c1',
    name: 'Chat',
    description: 'About',
    avatar: '',
    saved: false,
    isPublic: false,
    isSecure: false,
    isEvent: false,
    isCreator: true,
    isMember: true,
    creator: 'me',
    createdLabel: '1 Jan 2026, 10:00',
    participantsCount: 2,
    isFavorite: false,
    isMuted: false,
    isSafeMode: false,
    showPollsManagement: false,
    participants: [],
    callParticipants: [],
    memberKeys: [],
    menu: [],
    ...fields,
  };
}
