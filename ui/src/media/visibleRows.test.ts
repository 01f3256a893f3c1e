// @vitest-environment node
// The rows that count as seen for the voice player's hand-over.
import { describe, expect, it } from 'vitest';
import { visibleRows } from './visibleRows';

describe('visible rows', () => {
  it.each([
    // At the top with a short range: the rows before the range's end.
    [0, 1, 50, [0]],
    [0, 2, 50, [0, 1]],
    [0, 4, 50, [0, 1, 2, 3]],
    // At the end: a range of three shows only the last row, of four the last two.
    [47, 49, 49, [49]],
    [46, 49, 49, [48, 49]],
    // Elsewhere the edge rows are cut off.
    [10, 15, 50, [11, 12, 13, 14]],
    [0, 5, 50, [1, 2, 3, 4]],
    // A longer range at the end still counts the last row.
    [40, 49, 49, [41, 42, 43, 44, 45, 46, 47, 48, 49]],
    // One row in range: that row.
    [0, 0, 0, [0]],
    [7, 7, 20, [7]],
    [5, 4, 20, []],
  ])('range %i to %i of rows up to %i: %j', (first, last, lastRow, rows) => {
    expect(visibleRows(first, last, lastRow)).toEqual(rows);
  });
});
