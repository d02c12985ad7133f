import { describe, expect, it } from 'vitest';
import type { FileRecord } from '../api';
import { DEFAULT_SORT, fileKind, formatFileSize, nextSort, sortFiles, storageBar } from './filesRules';

const GB = 1024 ** 3;

describe('files rules', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 ** 2, '5.0 MB'],
    [9.5 * GB, '9.5 GB'],
    [2048 * GB, '2048.0 GB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    [9.5 * GB, 10 * GB, 95, 'red', 0.5 * GB],
    [9 * GB, 10 * GB, 90, 'red', GB],
    [7 * GB, 10 * GB, 70, 'amber', 3 * GB],
    [6.9 * GB, 10 * GB, 69, 'indigo', 3.1 * GB],
    [12, 10, 100, 'red', 0],
    [5, 0, 0, 'indigo', 0],
  ])('used %d of %d → %d%% %s', (used, limit, percent, colour, remaining) => {
    const bar = storageBar(used, limit);
    expect(bar.percent).toBeCloseTo(percent, 6);
    expect(bar.colour).toBe(colour);
    expect(bar.remainingBytes).toBeCloseTo(remaining, 0);
  });

  const files = [
    { id: 'a', filename: 'beta.txt', size_bytes: 10, created_at: '2026-01-02T00:00:00Z' },
    { id: 'b', filename: 'Alpha.png', size_bytes: 300, created_at: '2026-01-01T00:00:00Z' },
    { id: 'c', filename: 'gamma.zip', size_bytes: 20, created_at: '2026-01-03T00:00:00Z' },
  ] as FileRecord[];
  const ids = (list: FileRecord[]) => list.map((f) => f.id).join('');

  it('sorts newest first by default; Size first largest, then smallest; names ascending', () => {
    expect(ids(sortFiles(files, DEFAULT_SORT))).toBe('cab');
    const bySize = nextSort(DEFAULT_SORT, 'size_bytes');
    expect(ids(sortFiles(files, bySize))).toBe('bca');
    expect(ids(sortFiles(files, nextSort(bySize, 'size_bytes')))).toBe('acb');
    const byName = nextSort(bySize, 'filename');
    expect(byName).toEqual({ column: 'filename', descending: false });
    expect(ids(sortFiles(files, byName, 'en'))).toBe('bac');
    expect(nextSort(byName, 'created_at')).toEqual({ column: 'created_at', descending: false });
  });

  it.each([
    ['image/png', 'image'],
    ['video/mp4', 'video'],
    ['audio/ogg', 'audio'],
    ['application/zip', 'archive'],
    ['application/x-tar', 'archive'],
    ['application/gzip', 'archive'],
    ['application/pdf', 'document'],
  ])('%s shows as %s', (type, kind) => {
    expect(fileKind(type)).toBe(kind);
  });
});
