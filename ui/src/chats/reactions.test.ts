import { describe, expect, it } from 'vitest';
import { reactionSummaries } from './reactions';
import { swipeSide } from './swipe';

describe('reaction summaries', () => {
  it.each<[string, unknown, ReturnType<typeof reactionSummaries>]>([
    ['a list', [{ reaction_id: 10, emoji: { emoji: '❤️' }, count: 2, is_my: true }], [{ reactionId: 10, emoji: '❤️', count: 2, isMy: true }]],
    ['an object by id', { 1: { reaction_id: '1', emoji: { emoji: '👍' }, count: 1 } }, [{ reactionId: 1, emoji: '👍', count: 1, isMy: false }]],
    ['entries without emoji or count left out', [{ reaction_id: 2, emoji: {}, count: 1 }, { reaction_id: 3, emoji: { emoji: 'x' }, count: 0 }], []],
    ['nothing', null, []],
  ])('reads %s', (_, reactions, expected) => {
    expect(reactionSummaries(reactions)).toEqual(expected);
  });
});

describe('swipes', () => {
  it.each<[number, number, boolean, ReturnType<typeof swipeSide>]>([
    [100, 0, false, 'start'],
    [-100, 10, false, 'end'],
    [100, 0, true, 'end'],
    [40, 0, false, null],
    [100, 80, false, null],
  ])('dx %d, dy %d (right to left: %s) is %s', (dx, dy, rtl, side) => {
    expect(swipeSide(dx, dy, rtl)).toBe(side);
  });
});
