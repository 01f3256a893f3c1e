// The texts of action messages, by the action code the core names (the older spellings with a
// space show the same text). An unknown code shows the actor's name alone.
const keys: Record<string, string> = {
  start_call: 'startCall',
  leave_call: 'leaveCall',
  removed_user: 'removedUser',
  created_chat: 'createdChat',
  'created chat': 'createdChat',
  join_chat: 'joinChat',
  'joined chat': 'joinChat',
  left_chat: 'leftChat',
  'left chat': 'leftChat',
  money_transaction: 'moneyTransaction',
  event_name: 'eventName',
  event_description: 'eventDescription',
  event_location: 'eventLocation',
  event_time: 'eventTime',
  event_delete: 'eventDelete',
};

/** The catalogue key of the action's text, or null for an unknown code. */
export function actionTextKey(code: string): string | null {
  const key = Object.hasOwn(keys, code) ? keys[code] : undefined;
  return key === undefined ? null : `chats.actionTexts.${key}`;
}
