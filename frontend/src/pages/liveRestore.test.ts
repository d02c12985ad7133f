// A version restored into the page's live collaboration, with the real editor bound to a real
// shared document and its IndexedDB copy (over fake-indexeddb): the shared document ends up holding
// the restored content whole, also where it holds names or attributes the open editor has no types
// for (the editor would leave those out).
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Awareness } from 'y-protocols/awareness';
import { IndexeddbPersistence } from 'y-indexeddb';
import * as Y from 'yjs';
import { yjsDatabaseName } from '../app/storageKeys';
import { COLLAB_FIELD, editorExtensions } from '../editor/extensions';
import { StandIns } from '../editor/nodes/standIns';
import { knownSchema } from '../editor/standInSchema';
import { sharedDocumentJson } from '../editor/sharedCopy';
import { replaceLiveContent } from './liveRestore';

const text = (t: string): JSONContent => ({ type: 'text', text: t });
const docOf = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });
const CURRENT = docOf({ type: 'paragraph', content: [text('now')] });

const cleanups: (() => Promise<void> | void)[] = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

describe('a version restored into the live collaboration', () => {
  it.each<[string, JSONContent]>([
    ['known content', docOf({ type: 'paragraph', content: [text('then')] })],
    [
      'attributes the editor does not declare',
      docOf({ type: 'paragraph', attrs: { blockId: 'b1' }, content: [text('then')] }),
    ],
    ['a block the editor has no type for', docOf({ type: 'kanbanBoard', attrs: { boardId: 'k1' } })],
  ])('with %s is held whole by the shared document and its local copy', async (n, restored) => {
    const pageId = `restore-${n.replace(/\W/g, '')}`;
    const doc = new Y.Doc();
    const copy = new IndexeddbPersistence(yjsDatabaseName(pageId), doc);
    await copy.whenSynced;
    const standIns = new StandIns(knownSchema());
    let rebuilds = 0;
    const stop = standIns.watch(doc.getXmlFragment(COLLAB_FIELD), () => rebuilds++);
    const awareness = new Awareness(doc);
    const editor = new Editor({
      extensions: editorExtensions({
        collaboration: {
          document: doc,
          provider: { awareness } as unknown as HocuspocusProvider,
          user: { name: 'T', color: '#f87171' },
        },
        standIns,
      }),
    });
    cleanups.push(
      () => copy.destroy(),
      stop,
      () => editor.destroy(),
    );
    editor.commands.setContent(CURRENT);
    // The service has taken everything at once.
    const provider = { document: doc, isSynced: true, hasUnsyncedChanges: false, on() {}, off() {} };

    await replaceLiveContent({ pageId, editor, provider: provider as unknown as HocuspocusProvider }, restored);
    expect(sharedDocumentJson(doc.getXmlFragment(COLLAB_FIELD))).toEqual(restored);
    // Names and attributes the editor lacked rebuild it (see Editor).
    expect(rebuilds).toBe(n === 'known content' ? 0 : 1);
  });
});
