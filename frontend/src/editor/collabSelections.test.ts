import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { ySyncPluginKey, yUndoPluginKey, yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import Collaboration from '@tiptap/extension-collaboration';
import { COLLAB_FIELD, documentExtensions, editorExtensions } from './extensions';
import { joinsCurrentStep, spareCollabSelections } from './collabSelections';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });

/** An editor bound to a shared document holding `blocks`, as the page view builds it. */
function sharedEditor(blocks: string[]) {
  const doc = new Y.Doc();
  const editor = new Editor({
    element: document.createElement('div'),
    extensions: editorExtensions({
      collaboration: {
        document: doc,
        provider: { awareness: new Awareness(doc) } as unknown as HocuspocusProvider,
        user: { name: 'Ada', color: '#34d399' },
      },
    }),
  });
  editors.push(editor);
  editor.commands.setContent({ type: 'doc', content: blocks.map(para) });
  const shared = () =>
    (yXmlFragmentToProsemirrorJSON(doc.getXmlFragment(COLLAB_FIELD)).content ?? []).map(
      (block: { content?: { text: string }[] }) => block.content?.map((t) => t.text).join('') ?? '',
    );
  return { doc, editor, shared };
}

/** A change made on another device: the first block gets `text` in front. */
function remotePrepend(doc: Y.Doc, text: string) {
  const other = new Y.Doc();
  Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
  const first = other.getXmlFragment(COLLAB_FIELD).get(0) as Y.XmlElement;
  (first.get(0) as Y.XmlText).insert(0, text);
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)), 'remote');
}

describe('the selection bookkeeping of the shared document', () => {
  it('typing reaches the shared document at once, and a change from elsewhere keeps the caret after the typed text', () => {
    const { doc, editor, shared } = sharedEditor(['alpha', 'beta', 'gamma']);
    // In "beta", after "be".
    const caret = 1 + 'alpha'.length + 1 + 1 + 2;
    editor.chain().setTextSelection(caret).insertContent('XY').run();
    expect(shared()).toEqual(['alpha', 'beXYta', 'gamma']);
    remotePrepend(doc, '123');
    expect(shared()).toEqual(['123alpha', 'beXYta', 'gamma']);
    expect(editor.state.doc.textBetween(0, editor.state.doc.content.size, '|')).toBe('123alpha|beXYta|gamma');
    expect(editor.state.selection.from).toBe(caret + 3 + 2);
  });

  it("a key press reads no selection around the binding's own change; a change from elsewhere still does", () => {
    const { doc, editor } = sharedEditor(['alpha', 'beta']);
    const binding = ySyncPluginKey.getState(editor.state)!.binding as { beforeTransactionSelection: unknown };
    // What the binding holds as each transaction of the shared document begins.
    const seen: [unknown, boolean][] = [];
    doc.on('beforeTransaction', (tr: Y.Transaction) =>
      seen.push([tr.origin, binding.beforeTransactionSelection !== null]),
    );
    editor.chain().setTextSelection(3).insertContent('X').run();
    editor.chain().insertContent('Y').run();
    remotePrepend(doc, '1');
    expect(seen).toEqual([
      [ySyncPluginKey, false],
      [ySyncPluginKey, false],
      ['remote', true],
    ]);
    expect(editor.state.doc.textBetween(0, editor.state.doc.content.size, '|')).toBe('1alXYpha|beta');
    expect(editor.state.selection.from).toBe(6);
  });

  it('undo and redo leave the text and the caret as the unspared bookkeeping does', () => {
    // The same keys on the library's own plugins and on the spared ones, compared after each.
    const run = (spare: boolean) => {
      const doc = new Y.Doc();
      const shared = Collaboration.extend({
        addProseMirrorPlugins() {
          const plugins = this.parent?.() ?? [];
          return spare ? spareCollabSelections(plugins) : plugins;
        },
      });
      const editor = new Editor({
        element: document.createElement('div'),
        extensions: [...documentExtensions(false), shared.configure({ document: doc, field: COLLAB_FIELD })],
      });
      editors.push(editor);
      editor.commands.setContent({ type: 'doc', content: [para('alpha'), para('beta')] });
      const undoManager = yUndoPluginKey.getState(editor.state)!.undoManager as Y.UndoManager;
      const seen: string[] = [];
      const look = () =>
        seen.push(
          `${editor.state.doc.textBetween(0, editor.state.doc.content.size, '|')} @${editor.state.selection.from}`,
        );
      undoManager.stopCapturing();
      editor.commands.setTextSelection(3);
      editor.commands.insertContent('1');
      look();
      undoManager.stopCapturing();
      // The second key within the capture time joins the first one's step.
      editor.commands.setTextSelection(10);
      editor.commands.insertContent('2');
      editor.commands.insertContent('3');
      look();
      editor.commands.undo();
      look();
      editor.commands.undo();
      look();
      editor.commands.redo();
      look();
      return seen;
    };
    const spared = run(true);
    expect(spared).toEqual(run(false));
    expect(spared.map((s) => s.split(' @')[0])).toEqual([
      'al1pha|beta',
      'al1pha|b23eta',
      'al1pha|beta',
      'alpha|beta',
      'al1pha|beta',
    ]);
  });

  it.each([
    ['nothing captured yet', { lastChange: 0, captureTimeout: 500, undoStack: [] }, 1000, false],
    ['within the capture time', { lastChange: 800, captureTimeout: 500, undoStack: [{}] }, 1000, true],
    ['the capture time over', { lastChange: 400, captureTimeout: 500, undoStack: [{}] }, 1000, false],
    ['capturing stopped', { lastChange: 0, captureTimeout: 500, undoStack: [{}] }, 1000, false],
    ['an empty history', { lastChange: 800, captureTimeout: 500, undoStack: [] }, 1000, false],
  ])('the next change joins the current undo step: %s', (_, undo, now, joins) => {
    expect(joinsCurrentStep(undo, now)).toBe(joins);
  });
});
