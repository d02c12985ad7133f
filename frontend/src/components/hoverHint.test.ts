import { describe, expect, it } from 'vitest';
import { hintLeft } from './hoverHint';

describe('hover hint placement', () => {
  it.each([
    ['centred under an anchor in the middle', 400, 32, 100, 800, 366],
    ['pulled left at the right edge of an 800 px window', 760, 32, 100, 800, 696],
    ['pushed right at the left edge', 0, 20, 100, 800, 4],
    ['at the margin when wider than the window', 10, 20, 900, 800, 4],
  ])('%s', (_case, left, width, hint, viewport, expected) => {
    expect(hintLeft(left, width, hint, viewport)).toBe(expected);
  });
});
