// Reading the third-party notices text: the package count and the filter by blocks.
export const NOTICE_SEPARATOR = '-'.repeat(72);

export function packageCount(text: string): number | null {
  const match = /Total packages:\s*(\d+)/.exec(text);
  return match ? Number(match[1]) : null;
}

/** Blocks (split at separator lines) that contain the filter, joined again; empty when none. */
export function filterNotices(text: string, filter: string): string {
  const needle = filter.trim().toLowerCase();
  if (needle === '') return text;
  const lines = text.split('\n');
  const blocks: string[][] = [[]];
  for (const line of lines) {
    if (line.trimEnd() === NOTICE_SEPARATOR) blocks.push([]);
    else blocks[blocks.length - 1].push(line);
  }
  return blocks
    .map((b) => b.join('\n'))
    .filter((b) => b.toLowerCase().includes(needle))
    .join(`\n${NOTICE_SEPARATOR}\n`);
}
