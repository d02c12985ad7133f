// Putting restored content into a page's live collaboration: the editor replaces the shared
// document, which carries the change to the service, to every collaborator and to the IndexedDB
// copy. Resolves only once the service has taken it and the local copy holds it.
import type { Editor } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import type { JSONContent } from '@tiptap/core';
import { IndexeddbPersistence } from 'y-indexeddb';
import { prosemirrorJSONToYXmlFragment, yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import type { Schema } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { yjsDatabaseName } from '../app/storageKeys';
import { COLLAB_FIELD } from '../editor/extensions';
import { sameAsStoredContent } from '../editor/settleRules';
import { keepUnknown } from '../editor/nodes/keptContent';
import { carryMarks, uncarryMarks } from '../editor/nodes/inlineMarks';
import { schemaForContent } from '../editor/standInSchema';
import { sameJson } from '../editor/documentRules';
import { savedJson } from '../editor/nodes/savedJson';
import { documentJson } from '../editor/documentJson';
import { flushLocalCopy } from '../editor/localCopyAfterFrame';

const CONFIRM_TIMEOUT_MS = 20_000;

/** Resolves once the service has acknowledged every change of the shared document. */
function serviceHoldsAll(provider: HocuspocusProvider, timeoutMs: number): Promise<void> {
  return new Promise((resolve, reject) => {
    const check = () => {
      if (!provider.isSynced || provider.hasUnsyncedChanges) return;
      done();
      resolve();
    };
    const timer = setTimeout(() => {
      done();
      reject(new Error('The service did not confirm the restored content'));
    }, timeoutMs);
    const done = () => {
      clearTimeout(timer);
      provider.off('synced', check);
      provider.off('unsyncedChanges', check);
    };
    provider.on('synced', check);
    provider.on('unsyncedChanges', check);
    check();
  });
}

/** Content as a schema holds it; the same JSON for every schema that holds all of it. */
const readBy = (schema: Schema, content: JSONContent) => savedJson(schema.nodeFromJSON(keepUnknown(content, schema)));

/** Whether the page's IndexedDB copy, read afresh, holds `content`; `schema` holds all of it. */
async function localCopyHolds(pageId: string, schema: Schema, content: JSONContent): Promise<boolean> {
  const doc = new Y.Doc();
  const copy = new IndexeddbPersistence(yjsDatabaseName(pageId), doc);
  try {
    await copy.whenSynced;
    const stored = yXmlFragmentToProsemirrorJSON(doc.getXmlFragment(COLLAB_FIELD));
    // Attributes left null are not kept in the shared document; the schema puts them back.
    return sameAsStoredContent(schema, readBy(schema, uncarryMarks(stored)), content);
  } catch {
    return false;
  } finally {
    await copy.destroy();
    doc.destroy();
  }
}

export async function replaceLiveContent(
  live: { pageId: string; editor: Editor; provider: HocuspocusProvider },
  content: JSONContent,
  timeoutMs = CONFIRM_TIMEOUT_MS,
): Promise<void> {
  const { editor, provider, pageId } = live;
  if (editor.isDestroyed) throw new Error('The editor closed before the restore');
  const schema = schemaForContent(content);
  const editorHoldsAll =
    keepUnknown(content, editor.schema) === content &&
    sameJson(readBy(editor.schema, content), readBy(schema, content));
  if (editorHoldsAll) {
    editor.commands.setContent(keepUnknown(content, editor.schema), false);
    if (!sameAsStoredContent(editor.schema, documentJson(editor.state.doc), content))
      throw new Error('The editor did not take the restored content');
  } else {
    // The editor has no types for some of it (names or attributes of another writer) and would
    // leave them out or hold them under a neutral stand-in: the content goes straight into the shared document, whose watcher then
    // rebuilds the editor with types for them.
    const fragment = provider.document.getXmlFragment(COLLAB_FIELD);
    provider.document.transact(() => {
      fragment.delete(0, fragment.length);
      prosemirrorJSONToYXmlFragment(schema, carryMarks(keepUnknown(content, schema), schema), fragment);
    });
  }
  await serviceHoldsAll(provider, timeoutMs);
  flushLocalCopy(provider.document);
  if (!(await localCopyHolds(pageId, schema, content)))
    throw new Error('The local copy does not hold the restored content');
}
