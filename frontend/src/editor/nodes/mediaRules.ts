// Rules of the media blocks: frame widths, attachment icons and size texts. Pure.

export const MIN_WIDTH = 10;
export const MAX_WIDTH = 100;

/** A stored width (text like "60%", or a number) as a number; 100 when absent or unreadable. */
export function widthNumber(width: unknown): number {
  const n = typeof width === 'number' ? width : parseFloat(String(width ?? ''));
  return Number.isFinite(n) ? n : MAX_WIDTH;
}

/** A stored percentage that may go into a style: one to three digits and "%", else null. */
export function percentWidth(width: unknown): string | null {
  return typeof width === 'string' && /^\d{1,3}%$/.test(width) ? width : null;
}

/**
 * The width after dragging a handle `dx` pixels, in whole percents of the editor's width
 * `rootWidth`; `direction` is -1 for the left handle, +1 for the others. Null without a width.
 */
export function resizedWidth(startWidth: number, dx: number, direction: -1 | 1, rootWidth: number): number | null {
  if (!(rootWidth > 0)) return null;
  const raw = startWidth + ((dx * direction) / rootWidth) * 100;
  return Math.round(Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, raw)));
}

const ICONS: ReadonlyArray<[(type: string) => boolean, string]> = [
  [(t) => t.startsWith('image/'), '🖼️'],
  [(t) => t.startsWith('video/'), '🎬'],
  [(t) => t.startsWith('audio/'), '🎵'],
  [(t) => t.includes('pdf'), '📄'],
  [(t) => t.includes('zip') || t.includes('tar'), '📦'],
];

export function fileIcon(contentType: unknown): string {
  const type = typeof contentType === 'string' ? contentType : '';
  return ICONS.find(([matches]) => matches(type))?.[1] ?? '📎';
}

const UNITS = ['B', 'KB', 'MB', 'GB'];

/** 1536 gives "1.5 KB"; sizes past the last unit stay in GB ("2048 GB"). */
export function fileSizeText(bytes: unknown): string {
  const n = typeof bytes === 'number' && Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (n === 0) return '0 B';
  const i = Math.min(UNITS.length - 1, Math.max(0, Math.floor(Math.log(n) / Math.log(1024))));
  const value = Math.round((n / 1024 ** i) * 10) / 10;
  return `${String(value)} ${UNITS[i]}`;
}

/** The width a frame is drawn at: a stored percentage (or a video's number), clamped; else 100. */
export function frameWidth(width: unknown): number {
  const n = typeof width === 'number' ? width : percentWidth(width) ? parseInt(String(width), 10) : NaN;
  return Number.isFinite(n) ? Math.round(Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, n))) : MAX_WIDTH;
}
