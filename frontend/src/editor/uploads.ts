// Uploads of pasted, dropped and picked files, and the nodes they become.
import type { JSONContent } from '@tiptap/core';
import type { FileRecord } from '../api';

export function isImageFile(file: { type: string }): boolean {
  return file.type.startsWith('image/');
}

export function nodeForUpload(file: { type: string }, record: FileRecord): JSONContent {
  if (isImageFile(file)) return { type: 'image', attrs: { src: record.url, alt: record.filename } };
  return {
    type: 'fileAttachment',
    attrs: { fileId: record.id, filename: record.filename, contentType: record.content_type, sizeBytes: record.size_bytes, url: record.url },
  };
}

/**
 * Uploads all files at once but inserts them one after another in the given order, whatever
 * order the uploads finish in. A failed upload inserts nothing and the others go on.
 */
export async function insertUploadsInOrder<F>(
  files: readonly F[],
  upload: (file: F) => Promise<FileRecord>,
  insert: (file: F, record: FileRecord) => void,
  onError: (error: unknown) => void,
): Promise<void> {
  const pending = files.map((file) =>
    upload(file).then(
      (record) => ({ ok: true as const, record }),
      (error: unknown) => ({ ok: false as const, error }),
    ),
  );
  for (let i = 0; i < files.length; i++) {
    const result = await pending[i];
    if (!result.ok) {
      onError(result.error);
      continue;
    }
    try {
      insert(files[i], result.record);
    } catch (error) {
      onError(error);
    }
  }
}
