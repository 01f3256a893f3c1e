// A horizontal swipe on a bubble: which side it started from, once it went far enough and stayed
// mostly horizontal. "start" is a swipe towards the end of the line (from the start side).
export type SwipeSide = 'start' | 'end';

export const swipeDistance = 72;

export function swipeSide(dx: number, dy: number, rightToLeft = false): SwipeSide | null {
  if (Math.abs(dx) < swipeDistance || Math.abs(dy) > Math.abs(dx) / 2) {
    return null;
  }
  const towardsRight = dx > 0;
  return towardsRight !== rightToLeft ? 'start' : 'end';
}
