import { describe, expect, it } from 'vitest';
import type { FileRecord } from '../api';
import { insertUploadsInOrder, nodeForUpload } from './uploads';

const record = (name: string): FileRecord => ({ id: `id-${name}`, filename: name, content_type: 'x', size_bytes: 1, url: `u/${name}`, created_at: '' });

describe('uploads', () => {
  it('inserts in drop order whatever order the uploads finish in, skipping failures', async () => {
    const release: Record<string, (ok: boolean) => void> = {};
    const inserted: string[] = [];
    const errors: unknown[] = [];
    const files = ['a', 'b', 'c', 'd'];
    const done = insertUploadsInOrder(
      files,
      (f) => new Promise<FileRecord>((resolve, reject) => (release[f] = (ok) => (ok ? resolve(record(f)) : reject(new Error(`fail ${f}`))))),
      (f) => inserted.push(f),
      (e) => errors.push(e),
    );
    release.d(true);
    release.c(false);
    release.b(true);
    await Promise.resolve();
    expect(inserted).toEqual([]);
    release.a(true);
    await done;
    expect(inserted).toEqual(['a', 'b', 'd']);
    expect(errors.map(String)).toEqual(['Error: fail c']);
  });

  it('makes images into image nodes and other files into attachments', () => {
    expect(nodeForUpload({ type: 'image/png' }, record('p.png'))).toEqual({ type: 'image', attrs: { src: 'u/p.png', alt: 'p.png' } });
    expect(nodeForUpload({ type: 'application/pdf' }, record('r.pdf'))).toEqual({
      type: 'fileAttachment',
      attrs: { fileId: 'id-r.pdf', filename: 'r.pdf', contentType: 'x', sizeBytes: 1, url: 'u/r.pdf' },
    });
  });
});
