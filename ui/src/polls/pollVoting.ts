// The conversation's votes in progress: the options chosen per poll (one, or several for a
// multiple-choice poll) and the polls whose vote is being sent. Shared by every poll card of the
// conversation, so that a vote in one poll clears the choices pending in the others.
import { reactive } from 'vue';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { isNoResult } from '@/core';
import { polls, type PollView } from '@/core/polls';
import { showToast } from '@/components/toasts';

export interface PollVoting {
  chosen: Record<string, string[]>;
  sending: Record<string, boolean>;
}

export const voting = reactive<PollVoting>({ chosen: {}, sending: {} });

export function chosenOf(pollId: string): string[] {
  return voting.chosen[pollId] ?? [];
}

/**
 * Ticks or unticks an option. A single-choice poll keeps one option: choosing another replaces it,
 * choosing the chosen one again clears it.
 */
export function toggleOption(poll: PollView, optionId: string): void {
  const current = chosenOf(poll.pollId);
  const has = current.includes(optionId);
  if (poll.multipleChoice) {
    voting.chosen[poll.pollId] = has ? current.filter((id) => id !== optionId) : [...current, optionId];
  } else {
    voting.chosen[poll.pollId] = has ? [] : [optionId];
  }
}

export function canVote(pollId: string): boolean {
  return chosenOf(pollId).length > 0 && voting.sending[pollId] !== true;
}

/**
 * Sends the vote for the chosen options (the core sends a multiple choice as a whole or not at
 * all). Afterwards every poll's choices are cleared; a failed vote keeps them. The sending mark
 * clears whatever happens.
 */
export async function sendVote(chatId: string, messageId: number, poll: PollView, signal?: AbortSignal): Promise<void> {
  const optionIds = chosenOf(poll.pollId);
  if (optionIds.length === 0 || voting.sending[poll.pollId]) {
    return;
  }
  voting.sending[poll.pollId] = true;
  try {
    const outcome = await polls.vote({ chatId, messageId, pollId: poll.pollId, optionIds }, { signal });
    voting.chosen = {};
    if (outcome.outcome === 'partlyCounted') {
      await showToast(translate('polls.vote.partlyCounted', { options: outcome.counted.join(', ') }));
    }
  } catch (error) {
    if (!isNoResult(error)) {
      debugLog(error instanceof Error ? error.message : error, 'polls.vote');
      await showToast(translate('polls.vote.failed'));
    }
  } finally {
    delete voting.sending[poll.pollId];
  }
}

/** Forgets every choice and mark (the conversation was left). */
export function resetVoting(): void {
  voting.chosen = {};
  voting.sending = {};
}
