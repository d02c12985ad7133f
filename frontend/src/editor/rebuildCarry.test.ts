// An editor bound to a shared document is rebuilt when content with names it has no types for
// arrives: the new instance takes the old one's caret (as positions in the shared document, which
// the two instances draw with nodes of different sizes) and the keys typed while the old one
// refused changes, which land where they were typed and reach the shared document.
import { afterEach, describe, expect, it } from 'vitest';
import { Editor, getSchema } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions, editorExtensions } from './extensions';
import { StandIns } from './nodes/standIns';
import { seedIfEmpty } from './seed';
import { carrySelection, holdKeys, replayKeys, restoreSelection } from './rebuildCarry';

const known = getSchema(documentExtensions());
const editors: Editor[] = [];
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  document.body.innerHTML = '';
});

function bind(doc: Y.Doc, standIns: StandIns): Editor {
  standIns.addShared(doc.getXmlFragment(COLLAB_FIELD));
  const provider = { awareness: new Awareness(doc) } as unknown as HocuspocusProvider;
  const element = document.body.appendChild(document.createElement('div'));
  const editor = new Editor({
    element,
    extensions: editorExtensions({
      collaboration: { document: doc, provider, user: { name: 'T', color: '#f87171' } },
      standIns,
    }),
  });
  editors.push(editor);
  return editor;
}

function connected(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on('update', (u: Uint8Array, origin: unknown) => origin !== b && Y.applyUpdate(b, u, a));
  b.on('update', (u: Uint8Array, origin: unknown) => origin !== a && Y.applyUpdate(a, u, b));
  return [a, b];
}

/** A block of a newer client, with content of its own, put first in the shared document. */
function writeNewerBlockFirst(doc: Y.Doc) {
  const board = new Y.XmlElement('kanbanBoard');
  const lane = new Y.XmlElement('lane');
  const card = new Y.XmlElement('paragraph');
  card.insert(0, [new Y.XmlText('card')]);
  lane.insert(0, [card]);
  board.insert(0, [lane]);
  doc.getXmlFragment(COLLAB_FIELD).insert(0, [board]);
}

const typed = (target: EventTarget, key: string) =>
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));

describe('an editor rebuilt for names that arrived', () => {
  it.each([
    ['a caret', 'known| start', 'knownxy start'],
    ['a selection', 'known [start]', 'known xy'],
  ])('takes %s and the keys typed meanwhile into the new instance', (_name, marked, expected) => {
    const [newer, here] = connected();
    const standIns = new StandIns(known);
    const stop = standIns.watch(here.getXmlFragment(COLLAB_FIELD), () => {});
    const old = bind(here, standIns);
    seedIfEmpty(here, old.schema, {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'known start' }] }],
    });
    const at = marked.indexOf('|') >= 0 ? marked.indexOf('|') : marked.indexOf('[');
    const end = marked.indexOf(']') >= 0 ? marked.indexOf(']') - 1 : at;
    old.commands.setTextSelection({ from: 1 + at, to: 1 + end });
    old.view.focus();

    writeNewerBlockFirst(newer);
    expect(standIns.pending).toBe(true);
    const keys = holdKeys(old.view.dom);
    // Typed while the old instance refuses changes, and once its view is gone.
    typed(old.view.dom, 'x');
    const carried = carrySelection(old);
    old.destroy();
    typed(document.body, 'y');
    // A shortcut is not held.
    expect(typed(document.body, 'Escape')).toBe(true);

    const rebuilt = bind(here, standIns);
    stop();
    expect(restoreSelection(rebuilt, carried)).toBe(true);
    replayKeys(rebuilt, keys.stop());
    expect(rebuilt.state.doc.child(0).type.name).toBe('kanbanBoard');
    expect(rebuilt.state.doc.child(1).textContent).toBe(expected);
    expect(newer.getXmlFragment(COLLAB_FIELD).toString()).toContain(expected);
    // The caret stays after what was typed.
    rebuilt.commands.insertContent('!');
    expect(rebuilt.state.doc.child(1).textContent).toBe(expected.replace('xy', 'xy!'));
  });

  it('Enter, Backspace and Delete held are typed again as the keys they were', () => {
    const doc = new Y.Doc();
    const standIns = new StandIns(known);
    const old = bind(doc, standIns);
    seedIfEmpty(doc, old.schema, {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'onetwo' }] }],
    });
    old.commands.setTextSelection(4);
    const keys = holdKeys(old.view.dom);
    for (const key of ['Enter', 'a', 'Backspace', 'b', 'Delete']) expect(typed(old.view.dom, key)).toBe(false);
    const carried = carrySelection(old);
    old.destroy();
    const rebuilt = bind(doc, standIns);
    restoreSelection(rebuilt, carried);
    replayKeys(rebuilt, keys.stop());
    expect(rebuilt.state.doc.toJSON().content.map((p: { content: { text: string }[] }) => p.content[0].text)).toEqual([
      'one',
      'bwo',
    ]);
  });

  it('a key to another field is not held', () => {
    const doc = new Y.Doc();
    const editor = bind(doc, new StandIns(known));
    const field = document.body.appendChild(document.createElement('input'));
    const keys = holdKeys(editor.view.dom);
    expect(typed(field, 'x')).toBe(true);
    expect(keys.stop()).toEqual([]);
  });
});
