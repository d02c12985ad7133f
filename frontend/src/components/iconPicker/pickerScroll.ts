// Where the emoji grid scrolls for a tab, and which tab is active at a scroll position. Section
// tops are offsets inside the grid (the grid is their offset parent), so nothing is subtracted.

/** The section's top lands this far below the grid's top. */
export const SECTION_OFFSET_PX = 4;

export function scrollTopForSection(sectionOffsetTop: number): number {
  return Math.max(0, sectionOffsetTop - SECTION_OFFSET_PX);
}

/** The section whose top is closest to the grid's visible top; the first one on a tie. */
export function activeSection<T>(sections: Iterable<readonly [T, number]>, scrollTop: number): T | null {
  let best: T | null = null;
  let bestDistance = Infinity;
  for (const [id, top] of sections) {
    const distance = Math.abs(scrollTopForSection(top) - scrollTop);
    if (distance < bestDistance) {
      best = id;
      bestDistance = distance;
    }
  }
  return best;
}
