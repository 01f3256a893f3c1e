// The rows of a conversation counted as seen for the voice player's hand-over, from the range the
// list shows (first to last, row indexes, both included; lastRow is the list's last index). The
// edge rows of a range are mostly cut off, so they count only at the list's ends.
const rowsFrom = (from: number, to: number): number[] => (to < from ? [] : Array.from({ length: to - from + 1 }, (_, index) => from + index));

export function visibleRows(first: number, last: number, lastRow: number): number[] {
  if (last < first) {
    return [];
  }
  // A range of one row is that row (the list holds one message, or one tall one fills the view).
  if (first === last) {
    return [first];
  }
  if (first === 0 && last <= 4) {
    return rowsFrom(0, last - 1);
  }
  if (last === lastRow && last - first === 2) {
    return [last];
  }
  if (last === lastRow && last - first === 3) {
    return [last - 1, last];
  }
  // At the list's end its last row is in view whatever the range's length.
  return rowsFrom(first + 1, last === lastRow ? last : last - 1);
}
