// The editor bound to a shared document, with the real binding and the real editor schema: what
// another client (or a reload) reads back, and what the binding leaves in the shared document when
// it holds content this editor does not know; and the shared document read without an editor.
import { afterEach, describe, expect, it } from 'vitest';
import { Editor, getSchema, type JSONContent } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions, editorExtensions } from './extensions';
import { documentJson } from './documentJson';
import { seedIfEmpty } from './seed';
import { StandIns } from './nodes/standIns';
import { sharedDocumentJson } from './sharedCopy';

const known = getSchema(documentExtensions());

const text = (t: string, marks?: JSONContent['marks']): JSONContent => ({
  type: 'text',
  text: t,
  ...(marks ? { marks } : {}),
});
const para = (...content: JSONContent[]): JSONContent =>
  content.length ? { type: 'paragraph', content } : { type: 'paragraph' };
const docOf = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });

const editors: Editor[] = [];
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
});

/** An editor bound to `doc`, as the page view builds it during live collaboration. */
function bind(doc: Y.Doc, standIns = new StandIns(known)): Editor {
  standIns.addShared(doc.getXmlFragment(COLLAB_FIELD));
  const provider = { awareness: new Awareness(doc) } as unknown as HocuspocusProvider;
  const editor = new Editor({
    extensions: editorExtensions({
      collaboration: { document: doc, provider, user: { name: 'T', color: '#f87171' } },
      standIns,
    }),
  });
  editors.push(editor);
  return editor;
}

/** Two shared documents that pass every update to each other, as two connected clients. */
function connected(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on('update', (u: Uint8Array, origin: unknown) => origin !== b && Y.applyUpdate(b, u, a));
  b.on('update', (u: Uint8Array, origin: unknown) => origin !== a && Y.applyUpdate(a, u, b));
  return [a, b];
}

/** A fresh copy of a shared document, as a reload reads it from the local copy. */
function reloaded(doc: Y.Doc): Y.Doc {
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  return copy;
}

const shared = (doc: Y.Doc) => doc.getXmlFragment(COLLAB_FIELD).toString();
const bold = { type: 'bold' };
const italic = { type: 'italic' };
const MARKED = docOf(
  para(text('a', [bold]), { type: 'hardBreak', marks: [bold] }, text('b')),
  para({ type: 'userMention', attrs: { userId: 'u1', userName: 'Ann' }, marks: [bold, italic] }),
);

describe('marks on inline nodes through the shared document', () => {
  it('reach another client and a reload, seeded or typed', () => {
    const [a, b] = connected();
    seedIfEmpty(a, bind(a).schema, MARKED);
    const other = bind(b);
    expect(documentJson(other.state.doc)).toEqual(MARKED);
    expect(documentJson(bind(reloaded(b)).state.doc)).toEqual(MARKED);

    const [c, d] = connected();
    const typed = bind(c);
    typed.commands.setContent(MARKED);
    expect(documentJson(bind(d).state.doc)).toEqual(MARKED);
    expect(documentJson(bind(reloaded(c)).state.doc)).toEqual(MARKED);
  });

  it('follow a mark taken off or put on, and an undo', () => {
    const [a, b] = connected();
    const here = bind(a);
    here.commands.setContent(MARKED);
    const there = bind(b);
    here.chain().selectAll().unsetBold().run();
    const unbolded = docOf(
      para(text('a'), { type: 'hardBreak' }, text('b')),
      para({ type: 'userMention', attrs: { userId: 'u1', userName: 'Ann' }, marks: [italic] }),
    );
    expect(documentJson(there.state.doc)).toEqual(unbolded);
    expect(documentJson(bind(reloaded(a)).state.doc)).toEqual(unbolded);
    there.chain().selectAll().setBold().run();
    expect(documentJson(here.state.doc).content![0]).toEqual(
      para(text('a', [bold]), { type: 'hardBreak', marks: [bold] }, text('b', [bold])),
    );
    there.commands.undo();
    expect(documentJson(here.state.doc)).toEqual(unbolded);
  });
});

// What a newer client writes into the shared document: names this editor has no types for.
function writeNewer(fragment: Y.XmlFragment): void {
  const board = new Y.XmlElement('kanbanBoard');
  board.setAttribute('colour', '#123456');
  board.setAttribute('lanes', ['todo', 'done'] as unknown as string);
  const lane = new Y.XmlElement('lane');
  const card = new Y.XmlElement('paragraph');
  card.insert(0, [new Y.XmlText('card')]);
  lane.insert(0, [card]);
  board.insert(0, [lane]);

  const marked = new Y.XmlElement('paragraph');
  const words = new Y.XmlText();
  words.insert(0, 'secret', { bold: {}, spoiler: { reveal: 'hover' } });
  words.insert(6, ' plain', {});
  const emoji = new Y.XmlElement('emoji');
  emoji.setAttribute('name', 'wave');
  marked.insert(0, [words, emoji]);

  // Attributes that known types do not declare.
  const first = new Y.XmlElement('paragraph');
  first.setAttribute('align', 'center');
  const known = new Y.XmlText();
  known.insert(0, 'known', { italic: { tone: 'soft' } });
  first.insert(0, [known]);
  fragment.insert(fragment.length, [first, board, marked]);
}

const NEWER_JSON = docOf(
  {
    type: 'paragraph',
    attrs: { align: 'center' },
    content: [text('known', [{ type: 'italic', attrs: { tone: 'soft' } }])],
  },
  {
    type: 'kanbanBoard',
    attrs: { colour: '#123456', lanes: ['todo', 'done'] },
    content: [{ type: 'lane', content: [para(text('card'))] }],
  },
  para(text('secret', [bold, { type: 'spoiler', attrs: { reveal: 'hover' } }]), text(' plain'), {
    type: 'emoji',
    attrs: { name: 'wave' },
  }),
);

describe('content of a newer client in the shared document', () => {
  it.each([
    ['already in the local copy when the editor binds', true],
    ['arriving while the editor is open', false],
  ])('%s: is shown, kept in the shared document through edits, and saved whole', (_name, before) => {
    const [newer, here] = connected();
    const write = () => {
      writeNewer(newer.getXmlFragment(COLLAB_FIELD));
      return shared(newer);
    };
    let written = before ? write() : '';
    const standIns = new StandIns(known);
    const heard: string[][] = [];
    const stop = standIns.watch(here.getXmlFragment(COLLAB_FIELD), () =>
      heard.push([...standIns.nodes.keys(), ...standIns.marks.keys()].sort()),
    );
    let editor = bind(here, standIns);
    if (!before) {
      written = write();
      // Nothing is taken out of the shared document while the editor has no types for the names,
      // nor written over by a local change.
      expect(shared(here)).toBe(written);
      expect(heard).toEqual([['emoji', 'kanbanBoard', 'lane', 'spoiler']]);
      editor.chain().focus('end').insertContent('lost').run();
      expect(shared(newer)).toBe(written);
      // The page then rebuilds its editor with the names that arrived (see Editor).
      editor.destroy();
      editor = bind(here, standIns);
    }
    stop();
    expect(shared(here)).toBe(written);
    expect(documentJson(editor.state.doc)).toEqual(NEWER_JSON);
    expect(editor.view.dom.textContent).toContain('secret plain');

    editor.chain().focus('end').insertContent('!').run();
    editor.chain().focus('start').insertContent('Still ').run();
    expect(shared(newer)).toBe(written.replace('known', 'Still known').replace('</emoji>', '</emoji>!'));
    const saved = documentJson(editor.state.doc);
    expect(saved.content![1]).toEqual(NEWER_JSON.content![1]);
    expect(saved.content![2].content!.slice(0, 2)).toEqual(NEWER_JSON.content![2].content!.slice(0, 2));
  });
});

describe('names that cannot be types of their own', () => {
  // A group name would change what the schema's content rules mean; an extension's name would
  // collide with that extension.
  it.each(['block', 'collaboration', 'imageCleanup'])('an element named %s is kept as it came', (name) => {
    const [newer, here] = connected();
    const fragment = newer.getXmlFragment(COLLAB_FIELD);
    const odd = new Y.XmlElement(name);
    odd.setAttribute('level', 'x');
    const first = new Y.XmlElement('paragraph');
    first.insert(0, [new Y.XmlText('known')]);
    fragment.insert(0, [first, odd]);
    const written = shared(newer);
    const editor = bind(here);
    expect(Object.keys(editor.schema.nodes)).not.toContain(name);
    editor.chain().focus('start').insertContent('Still ').run();
    expect(shared(newer)).toBe(written.replace('known', 'Still known'));
    expect(documentJson(editor.state.doc).content![1]).toEqual({ type: name, attrs: { level: 'x' } });
  });
});

describe('the shared document read outside any editor (the offline replay)', () => {
  it('holds everything another client wrote, as stored content', () => {
    const doc = new Y.Doc();
    writeNewer(doc.getXmlFragment(COLLAB_FIELD));
    const odd = new Y.XmlElement('block');
    odd.setAttribute('level', 'x');
    doc.getXmlFragment(COLLAB_FIELD).push([odd]);
    expect(sharedDocumentJson(doc.getXmlFragment(COLLAB_FIELD))).toEqual({
      ...NEWER_JSON,
      content: [...NEWER_JSON.content!, { type: 'block', attrs: { level: 'x' } }],
    });
  });

  it('reads marks carried by inline nodes as marks', () => {
    const doc = new Y.Doc();
    const editor = bind(doc);
    editor.commands.setContent(MARKED);
    expect(sharedDocumentJson(doc.getXmlFragment(COLLAB_FIELD))).toEqual(MARKED);
  });
});
