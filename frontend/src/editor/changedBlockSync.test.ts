// The one-block way into the shared document against the binding's whole-document update: the same
// edits on an editor with each, and what the shared documents (and the editors) hold after every one.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor, getSchema, type JSONContent } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import { yUndoPluginKey, yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions } from './extensions';
import { spareCollabSelections } from './collabSelections';
import { replacedBlock } from './changedBlockSync';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

const text = (t: string, marks?: JSONContent['marks']): JSONContent => ({
  type: 'text',
  text: t,
  ...(marks ? { marks } : {}),
});
const para = (t: string): JSONContent => ({ type: 'paragraph', content: [text(t)] });
const START: JSONContent = {
  type: 'doc',
  content: [
    para('alpha'),
    { type: 'heading', attrs: { level: 2 }, content: [text('beta')] },
    para('gamma'),
    { type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: false }, content: [para('delta')] }] },
    { type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [para('cell')] }] }] },
    para('omega'),
  ],
};

/** An editor bound to a fresh shared document, with (`spared`) or without our bookkeeping. */
function bound(spared: boolean) {
  const doc = new Y.Doc();
  const shared = Collaboration.extend({
    addProseMirrorPlugins() {
      const plugins = this.parent?.() ?? [];
      return spared ? spareCollabSelections(plugins) : plugins;
    },
  });
  const editor = new Editor({
    element: document.createElement('div'),
    extensions: [...documentExtensions(false), shared.configure({ document: doc, field: COLLAB_FIELD })],
  });
  editors.push(editor);
  editor.commands.setContent(START);
  return { doc, editor, fragment: doc.getXmlFragment(COLLAB_FIELD) };
}

/** Inside the block whose text starts with `start`, `offset` characters in. */
const at = (editor: Editor, start: string, offset = 0) => {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found === -1 && node.isText && node.text?.startsWith(start)) found = pos + offset;
    return found === -1;
  });
  if (found === -1) throw new Error(`no text ${start}`);
  return found;
};

/** A change made on another device, passed through the update format. */
function fromElsewhere(doc: Y.Doc, change: (fragment: Y.XmlFragment) => void) {
  const other = new Y.Doc();
  Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
  change(other.getXmlFragment(COLLAB_FIELD));
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)), 'remote');
}

const schema = getSchema(documentExtensions(false));
/** The shared document as a reload reads it into the editor. */
const readBack = (fragment: Y.XmlFragment) => schema.nodeFromJSON(yXmlFragmentToProsemirrorJSON(fragment)).toJSON();

type Step = (editor: Editor, doc: Y.Doc) => void;
const steps: [string, Step[]][] = [
  [
    'typing in a middle block',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 2))
          .insertContent('XY')
          .run(),
    ],
  ],
  [
    'typing in two blocks one after the other',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'alpha', 1))
          .insertContent('1')
          .run(),
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'omega', 5))
          .insertContent('2')
          .run(),
    ],
  ],
  [
    'typing in a nested block',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'delta', 3))
          .insertContent('!')
          .run(),
    ],
  ],
  [
    'typing in a table cell',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'cell', 4))
          .insertContent(' more')
          .run(),
    ],
  ],
  [
    'deleting a character',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 2))
          .deleteRange({ from: at(e, 'gamma', 1), to: at(e, 'gamma', 2) })
          .run(),
    ],
  ],
  [
    'bold over part of a block',
    [
      (e) =>
        e
          .chain()
          .setTextSelection({ from: at(e, 'gamma', 1), to: at(e, 'gamma', 4) })
          .toggleBold()
          .run(),
    ],
  ],
  [
    'another heading level',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'beta', 1))
          .setHeading({ level: 3 })
          .run(),
    ],
  ],
  [
    'a paragraph turned into a heading',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 1))
          .setHeading({ level: 1 })
          .run(),
    ],
  ],
  [
    'checking a task',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'delta', 1))
          .updateAttributes('taskItem', { checked: true })
          .run(),
    ],
  ],
  [
    'splitting a block',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 2))
          .splitBlock()
          .run(),
    ],
  ],
  ['joining two blocks', [(e) => e.chain().setTextSelection(at(e, 'gamma')).joinBackward().run()]],
  [
    'a selection over two blocks deleted',
    [
      (e) =>
        e
          .chain()
          .deleteRange({ from: at(e, 'alpha', 2), to: at(e, 'gamma', 2) })
          .run(),
    ],
  ],
  [
    'a block inserted',
    [
      (e) =>
        e
          .chain()
          .insertContentAt(at(e, 'gamma') - 1, para('new'))
          .run(),
    ],
  ],
  ['the whole document replaced', [(e) => e.commands.setContent({ type: 'doc', content: [para('only')] })]],
  ['the selection moved, nothing else', [(e) => e.commands.setTextSelection(at(e, 'omega', 2))]],
  [
    'typing, a change from elsewhere, typing again',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 1))
          .insertContent('a')
          .run(),
      (_, doc) => fromElsewhere(doc, (f) => ((f.get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(0, 'R')),
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'omega', 1))
          .insertContent('b')
          .run(),
      (_, doc) => fromElsewhere(doc, (f) => f.delete(1, 1)),
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'Ralpha', 1))
          .insertContent('c')
          .run(),
    ],
  ],
  [
    'typing, undo, redo, typing',
    [
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'gamma', 1))
          .insertContent('u')
          .run(),
      (e) => (yUndoPluginKey.getState(e.state)!.undoManager as Y.UndoManager).stopCapturing(),
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'omega', 1))
          .insertContent('v')
          .run(),
      (e) => e.commands.undo(),
      (e) => e.commands.redo(),
      (e) => e.commands.undo(),
      (e) =>
        e
          .chain()
          .setTextSelection(at(e, 'alpha', 1))
          .insertContent('w')
          .run(),
    ],
  ],
];

describe('the editor change into the shared document', () => {
  it.each(steps)('%s: both shared documents and both editors hold the same after every step', (_, run) => {
    const ours = bound(true);
    const library = bound(false);
    const look = (side: ReturnType<typeof bound>) => ({
      shared: yXmlFragmentToProsemirrorJSON(side.fragment),
      editor: side.editor.getJSON(),
      caret: side.editor.state.selection.toJSON(),
    });
    expect(look(ours)).toEqual(look(library));
    for (const step of run) {
      step(ours.editor, ours.doc);
      step(library.editor, library.doc);
      expect(look(ours)).toEqual(look(library));
    }
    // And what a reload reads back from the shared document is what the editor shows.
    expect(readBack(ours.fragment)).toEqual(ours.editor.getJSON());
  });

  it('a key press in one block does not list the blocks of the shared document; a change from elsewhere, then, does', () => {
    const { editor, doc, fragment } = bound(true);
    const listed = vi.spyOn(fragment, 'toArray');
    editor
      .chain()
      .setTextSelection(at(editor, 'gamma', 1))
      .insertContent('a')
      .run();
    editor.chain().insertContent('b').run();
    expect(listed).not.toHaveBeenCalled();
    fromElsewhere(doc, (f) => ((f.get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(0, 'R'));
    listed.mockClear();
    // The first change after it compares the whole document again; the next ones do not.
    editor.chain().insertContent('c').run();
    expect(listed).toHaveBeenCalled();
    listed.mockClear();
    editor.chain().insertContent('d').run();
    expect(listed).not.toHaveBeenCalled();
    expect(readBack(fragment)).toEqual(editor.getJSON());
  });
});

describe('the block a change replaced', () => {
  const base = schema.nodeFromJSON(START);
  const withBlock = (index: number, block: JSONContent) =>
    base.copy(base.content.replaceChild(index, schema.nodeFromJSON(block)));
  it.each([
    ['nothing', () => base, -1],
    ['one block', () => withBlock(2, para('gamma!')), 2],
    ['the first block', () => withBlock(0, para('alpha!')), 0],
    ['the last block', () => withBlock(5, para('omega!')), 5],
    [
      'two blocks',
      () =>
        withBlock(0, para('a')).copy(withBlock(0, para('a')).content.replaceChild(5, schema.nodeFromJSON(para('o')))),
      null,
    ],
    ['a block added', () => base.copy(base.content.addToEnd(schema.nodeFromJSON(para('more')))), null],
    ['an equal block that is a new object', () => withBlock(2, para('gamma')), 2],
  ])('%s', (_, next, expected) => {
    expect(replacedBlock(base, next())).toBe(expected);
  });
});
