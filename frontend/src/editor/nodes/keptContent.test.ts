import { describe, expect, it } from 'vitest';
import { getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { prosemirrorJSONToYXmlFragment, yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import * as Y from 'yjs';
import { documentExtensions } from '../extensions';
import { documentJson } from '../documentJson';
import { EVERYTHING } from '../fixtures';
import { keepUnknown } from './keptContent';

const schema = getSchema(documentExtensions());
const text = (t: string, marks?: JSONContent['marks']): JSONContent => ({
  type: 'text',
  text: t,
  ...(marks ? { marks } : {}),
});

// Content of a newer writer: a block, an inline node and marks this editor has no names for,
// with attributes and children of their own, beside and inside known content.
const NEWER: JSONContent = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [text('before')] },
    {
      type: 'kanbanBoard',
      attrs: { lanes: ['todo', 'done'], colour: '#123456' },
      content: [{ type: 'lane', content: [{ type: 'paragraph', content: [text('card')] }] }],
    },
    {
      type: 'paragraph',
      content: [
        text('marked', [{ type: 'bold' }, { type: 'spoiler', attrs: { reveal: 'hover' } }, { type: 'glow' }]),
        { type: 'emoji', attrs: { name: 'wave' } },
        text('after'),
      ],
    },
    {
      type: 'bulletList',
      content: [
        { type: 'listItem', content: [{ type: 'paragraph' }, { type: 'sketch', attrs: { strokes: [[1, 2]] } }] },
      ],
    },
  ],
};

/** Stored content through the editor's schema and back out as the change report writes it. */
const throughEditor = (json: JSONContent) => documentJson(PmNode.fromJSON(schema, keepUnknown(json, schema)));

/** The same through a shared document, as a collaborator or a reload reads it. */
function throughSharedDocument(json: JSONContent): JSONContent {
  const doc = new Y.Doc();
  prosemirrorJSONToYXmlFragment(schema, keepUnknown(json, schema), doc.getXmlFragment('default'));
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  const read = yXmlFragmentToProsemirrorJSON(copy.getXmlFragment('default'));
  return documentJson(PmNode.fromJSON(schema, read));
}

describe('content this editor does not know', () => {
  it('cannot be read by the schema as it stands', () => {
    expect(() => PmNode.fromJSON(schema, NEWER)).toThrow();
  });

  it.each([
    ['through the editor', throughEditor],
    ['through a shared document', throughSharedDocument],
  ])('comes back unchanged %s, and known content around it stays as it was', (_way, trip) => {
    expect(trip(NEWER)).toEqual(NEWER);
  });

  it('leaves known content untouched (the same object)', () => {
    expect(keepUnknown(EVERYTHING, schema)).toBe(EVERYTHING);
  });

  it('is shown as a stand-in that names its type, with the known text around it', () => {
    const doc = PmNode.fromJSON(schema, keepUnknown(NEWER, schema));
    const types: string[] = [];
    doc.descendants((node) => void types.push(node.type.name));
    expect(types).toEqual(expect.arrayContaining(['keptBlock', 'keptInline']));
    expect(doc.textContent).toBe('beforemarkedafter');
    const marked = doc.child(2).firstChild!;
    expect(marked.marks.map((m) => m.type.name)).toEqual(['bold', 'keptMark', 'keptMark']);
  });

  it('keeps an edit next to it and the unknown content beside the edit', () => {
    const doc = PmNode.fromJSON(schema, keepUnknown(NEWER, schema));
    const edited = doc.replace(
      1,
      1,
      PmNode.fromJSON(schema, { type: 'doc', content: [{ type: 'paragraph', content: [text('new ')] }] }).slice(1, 5),
    );
    const out = documentJson(edited);
    expect(out.content?.[0]).toEqual({ type: 'paragraph', content: [text('new before')] });
    expect(out.content?.slice(1)).toEqual(NEWER.content?.slice(1));
  });
});
