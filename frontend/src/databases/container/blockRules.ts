// Heights of a database block inside a document.
export const DEFAULT_BLOCK_HEIGHT = 420;
export const MIN_BLOCK_HEIGHT = 120;
export const MAX_BLOCK_HEIGHT = 1200;

export function clampBlockHeight(height: number): number {
  return Math.min(MAX_BLOCK_HEIGHT, Math.max(MIN_BLOCK_HEIGHT, height));
}
