// Sizes, the storage bar and the order of the files table, apart from React.
import type { FileRecord } from '../api';

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/** "0 B", "1023 B", "1.5 KB"; sizes from 1,024 GB on stay in GB. */
export function formatFileSize(bytes: number): string {
  if (bytes <= 0) return '0 B';
  let unit = 0;
  while (unit < SIZE_UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit++;
  const value = bytes / 1024 ** unit;
  return `${unit === 0 ? value.toFixed(0) : value.toFixed(1)} ${SIZE_UNITS[unit]}`;
}

export type BarColour = 'red' | 'amber' | 'indigo';

export interface StorageBar {
  percent: number;
  colour: BarColour;
  remainingBytes: number;
}

export function storageBar(used: number, limit: number): StorageBar {
  const percent = limit > 0 ? Math.min(100, (used / limit) * 100) : 0;
  const colour: BarColour = percent >= 90 ? 'red' : percent >= 70 ? 'amber' : 'indigo';
  return { percent, colour, remainingBytes: Math.max(0, limit - used) };
}

export type SortColumn = 'filename' | 'size_bytes' | 'created_at';
export interface FileSort {
  column: SortColumn;
  descending: boolean;
}

export const DEFAULT_SORT: FileSort = { column: 'created_at', descending: true };

/** The same column flips; another one starts descending for the size, ascending otherwise. */
export function nextSort(current: FileSort, column: SortColumn): FileSort {
  if (current.column === column) return { column, descending: !current.descending };
  return { column, descending: column === 'size_bytes' };
}

export function sortFiles(files: readonly FileRecord[], sort: FileSort, locale?: string): FileRecord[] {
  const compare = (a: FileRecord, b: FileRecord): number => {
    if (sort.column === 'filename') return a.filename.localeCompare(b.filename, locale);
    if (sort.column === 'size_bytes') return a.size_bytes - b.size_bytes;
    return Date.parse(a.created_at) - Date.parse(b.created_at);
  };
  return [...files].sort((a, b) => (sort.descending ? -compare(a, b) : compare(a, b)));
}

export type FileKind = 'image' | 'video' | 'audio' | 'archive' | 'document';

export function fileKind(contentType: string): FileKind {
  if (contentType.startsWith('image/')) return 'image';
  if (contentType.startsWith('video/')) return 'video';
  if (contentType.startsWith('audio/')) return 'audio';
  if (['zip', 'tar', 'gzip'].some((word) => contentType.includes(word))) return 'archive';
  return 'document';
}
