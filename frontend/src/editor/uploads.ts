// Uploads of pasted, dropped and picked files, and the nodes they become.
import type { Editor, JSONContent } from '@tiptap/core';
import { NodeSelection, type Transaction } from '@tiptap/pm/state';
import type { FileRecord } from '../api';
import { insertAtDropPosition } from './drag/dropPlace';

export function isImageFile(file: { type: string }): boolean {
  return file.type.startsWith('image/');
}

export type UploadKind = 'image' | 'file';

export function nodeForUpload(file: { type: string }, record: FileRecord, as?: UploadKind): JSONContent {
  if (as ? as === 'image' : isImageFile(file))
    return { type: 'image', attrs: { src: record.url, alt: record.filename } };
  return {
    type: 'fileAttachment',
    attrs: {
      fileId: record.id,
      filename: record.filename,
      contentType: record.content_type,
      sizeBytes: record.size_bytes,
      url: record.url,
    },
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
  onError: (error: unknown, file: F) => void,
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
      onError(result.error, files[i]);
      continue;
    }
    try {
      insert(files[i], result.record);
    } catch (error) {
      onError(error, files[i]);
    }
  }
}

/**
 * Where uploads go: the cursor (focusing the editor) or a document position, which follows every
 * later change of the document while the uploads run and moves past each inserted file.
 */
export type UploadPlace = 'cursor' | number;

export interface UploadInto {
  upload(file: File): Promise<FileRecord>;
  /** The node kind the picker asked for; otherwise it follows each file's type. */
  as?: UploadKind;
  /** Told of each file that could not be uploaded or inserted (after the console). */
  onFailed?(file: File, error: unknown): void;
}

/**
 * The one way files reach the document, pasted, dropped or picked. `editor` may be a getter of the
 * instance that is open once an upload is done: the page's editor is rebuilt when content with new
 * names arrives, and a file whose instance was rebuilt meanwhile goes to the cursor of the new one
 * (positions of the old document mean nothing there).
 */
export async function uploadInto(
  editor: Editor | (() => Editor | null),
  files: readonly File[],
  at: UploadPlace,
  { upload, as, onFailed }: UploadInto,
): Promise<void> {
  const current = typeof editor === 'function' ? editor : () => editor;
  let pos = at;
  const placed = pos === 'cursor' ? null : current();
  const follow = ({ transaction }: { transaction: Transaction }) => {
    if (typeof pos === 'number') pos = transaction.mapping.map(pos);
  };
  placed?.on('transaction', follow);
  try {
    await insertUploadsInOrder(
      files,
      upload,
      (file, record) => {
        const moved = !!placed?.isDestroyed;
        const ed = pos === 'cursor' || moved ? current() : placed;
        if (!ed || ed.isDestroyed) return;
        const node = nodeForUpload(file, record, as);
        if (pos === 'cursor' || moved) {
          // A block just inserted is selected; the next one goes after it rather than over it.
          const { selection } = ed.state;
          ed.chain()
            .focus()
            .insertContentAt(selection instanceof NodeSelection ? selection.to : selection, node)
            .run();
          return;
        }
        const tr = ed.state.tr;
        const after = insertAtDropPosition(tr, pos, ed.schema.nodeFromJSON(node));
        ed.view.dispatch(tr);
        pos = after;
      },
      (error, file) => {
        console.error('File upload failed:', error);
        onFailed?.(file, error);
      },
    );
  } finally {
    placed?.off('transaction', follow);
  }
}
