// Which poll sheet is open, per poll: a poll card opens its options or results sheet from its own
// actions button, and the message menu of the poll's bubble opens the same sheets through here.
import { reactive } from 'vue';

export type PollSheet = 'options' | 'results';

const open = reactive<Record<string, PollSheet | undefined>>({});

export const pollSheetOf = (pollId: string): PollSheet | null => open[pollId] ?? null;

export function openPollSheet(pollId: string, sheet: PollSheet): void {
  open[pollId] = sheet;
}

export function closePollSheet(pollId: string): void {
  delete open[pollId];
}
