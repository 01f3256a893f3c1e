// A message's reaction summaries as the service sends them (a list, or an object keyed by reaction
// id), read into one shape for the bar under a bubble. Entries without an id or emoji are left out.
export interface ReactionSummary {
  reactionId: number;
  emoji: string;
  count: number;
  isMy: boolean;
}

function summary(value: unknown): ReactionSummary | null {
  if (typeof value !== 'object' || value === null) {
    return null;
  }
  const entry = value as Record<string, unknown>;
  const id = Number(entry.reaction_id);
  const emojiField = entry.emoji;
  const emoji =
    typeof emojiField === 'object' && emojiField !== null && typeof (emojiField as Record<string, unknown>).emoji === 'string'
      ? ((emojiField as Record<string, unknown>).emoji as string)
      : '';
  const count = Number(entry.count);
  if (!Number.isInteger(id) || emoji === '' || !Number.isFinite(count) || count <= 0) {
    return null;
  }
  return { reactionId: id, emoji, count, isMy: entry.is_my === true };
}

export function reactionSummaries(reactions: unknown): ReactionSummary[] {
  const values = Array.isArray(reactions) ? reactions : typeof reactions === 'object' && reactions !== null ? Object.values(reactions) : [];
  return values.flatMap((value) => summary(value) ?? []);
}
