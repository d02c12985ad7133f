// What the search palette shows for a query, and how the highlight moves.
export const MIN_QUERY_LENGTH = 2;

export type PaletteMode = 'recent' | 'typeMore' | 'results';

export function paletteMode(query: string): PaletteMode {
  const trimmed = query.trim();
  if (trimmed.length === 0) return 'recent';
  if (trimmed.length < MIN_QUERY_LENGTH) return 'typeMore';
  return 'results';
}

/** Arrow keys stop at both ends. */
export function moveHighlight(current: number, delta: 1 | -1, count: number): number {
  if (count === 0) return 0;
  return Math.min(count - 1, Math.max(0, current + delta));
}
