// Small chat and message records for the chat screens' tests, typed by the contracts.
import type { ChatList, ChatRow } from '@/core/chats';
import type { Conversation, MessageView } from '@/core/messages';

export const chatRow = (chatId: string, fields: Partial<ChatRow> = {}): ChatRow => ({
  chatId,
  kind: 'personal',
  isSecure: false,
  name: `chat ${chatId}`,
  description: '',
  avatar: '',
  creator: 'alice',
  isCreator: false,
  isMember: true,
  isFavorite: false,
  isMuted: false,
  unread: 0,
  badge: 0,
  readMark: 'none',
  preview: { kind: 'none' },
  time: null,
  timeLabel: '',
  subscribersCount: 2,
  lastMessageId: null,
  menu: [{ action: 'jump' }],
  ...fields,
});

export const chatList = (rows: ChatRow[], fields: Partial<ChatList> = {}): ChatList => ({
  segments: [{ segment: 'personal', count: 0, groups: [{ group: 'all', rows }] }],
  initialSegment: 'personal',
  ...fields,
});

export const message = (messageId: number, fields: Partial<MessageView> = {}): MessageView => ({
  messageId,
  chatId: '7',
  author: 'bob',
  authorAvatar: '',
  isOwn: false,
  kind: 'message',
  html: `message ${messageId}`,
  media: [],
  uploadState: 'none',
  quote: null,
  forward: null,
  poll: null,
  ogp: null,
  isEdited: false,
  time: 1_700_000_000 + messageId,
  timeLabel: '10:00 AM',
  dayLabel: 'Mar 1',
  readers: [],
  moreReaders: false,
  reactions: null,
  state: 'sent',
  ...fields,
});

export const conversation = (messages: MessageView[], fields: Partial<Conversation> = {}): Conversation => ({
  chatId: '7',
  messages,
  unread: 0,
  dividerBeforeId: null,
  openAt: null,
  canSend: 'yes',
  isSecure: false,
  background: '',
  draft: '',
  ...fields,
});
