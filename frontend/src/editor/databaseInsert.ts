// Database blocks from the database picker: an existing database, or a new one under the current
// page; the caret goes on below the inserted block.
import type { Editor as TiptapEditor } from '@tiptap/react';
import { apiClient } from '../api';
import { caretAfterInsertedBlock } from './nodes/blockCaret';

/** Database picker hooks: an existing database, or a new one under the current page. */
export async function insertNewDatabase(
  editor: TiptapEditor,
  workspaceId: string,
  name: string,
  pageId: string | null,
  invalidatePages: () => void,
): Promise<void> {
  try {
    const db = await apiClient.createDatabase(workspaceId, name, pageId);
    invalidatePages();
    editor.chain().focus().setDatabaseBlock(db.id).command(caretAfterInsertedBlock).run();
  } catch (error) {
    console.error('Failed to create inline database:', error);
  }
}

export function insertExistingDatabase(editor: TiptapEditor, databaseId: string): boolean {
  return editor.chain().focus().setDatabaseBlock(databaseId).command(caretAfterInsertedBlock).run();
}
