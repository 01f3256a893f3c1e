// What the creation sheet may send: "Add" shows for an option longer than one character, "Done"
// replaces "Close" once the question is not empty and there are two options. The core checks the
// same again before anything is sent.
import { CoreError } from '@/core';
import { polls } from '@/core/polls';

export interface PollDraft {
  question: string;
  description: string;
  anonymous: boolean;
  multipleChoice: boolean;
  options: string[];
}

export const emptyDraft = (): PollDraft => ({ question: '', description: '', anonymous: false, multipleChoice: false, options: [] });

export function addableOption(name: string): boolean {
  return [...name.trim()].length > 1;
}

export function draftComplete(draft: PollDraft): boolean {
  return draft.question.trim() !== '' && draft.options.filter((option) => option.trim() !== '').length >= 2;
}

/**
 * Creates the poll. A secure chat's poll is not encrypted: when the core says so, the user is
 * asked (`confirmPlain`) and the poll is created only once they accept. True when it was created.
 */
export async function submitPoll(chatId: string, draft: PollDraft, confirmPlain: () => Promise<boolean>): Promise<boolean> {
  const create = (plainConfirmed: boolean) => polls.create({ chatId, ...draft, options: [...draft.options], plainConfirmed });
  try {
    await create(false);
    return true;
  } catch (error) {
    if (!(error instanceof CoreError && error.message === 'not encrypted')) {
      throw error;
    }
  }
  if (!(await confirmPlain())) {
    return false;
  }
  await create(true);
  return true;
}
