// The editor's schema check for documents the assistant writes, so that a document the editor
// would not load is refused instead of being set as a blank page that then saves.
import { getSchema, type Editor, type JSONContent } from '@tiptap/core';
import { Node as PmNode, type Schema } from '@tiptap/pm/model';
import { documentExtensions } from '../editor/extensions';

let documentSchema: Schema | null = null;

/** Null when the document fits the schema, else why it does not. */
export function documentProblem(doc: JSONContent, editor?: Editor | null): string | null {
  const schema = editor && !editor.isDestroyed ? editor.schema : (documentSchema ??= getSchema(documentExtensions()));
  try {
    PmNode.fromJSON(schema, doc).check();
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}
