// What the creation sheet may send: "Add" shows for an option longer than one character, "Done"
// replaces "Close" once the question is not empty and there are two options. The core checks the
// same again before anything is sent.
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
