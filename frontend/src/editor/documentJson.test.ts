import { describe, expect, it } from 'vitest';
import { getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { documentExtensions } from './extensions';
import { EMPTY_DOC, EVERYTHING } from './fixtures';
import { documentJson } from './documentJson';

const schema = getSchema(documentExtensions());
const para = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });

describe('document JSON of the change report', () => {
  it.each<[string, JSONContent]>([
    ['every node, mark and attribute', EVERYTHING],
    ['the empty page', EMPTY_DOC],
    ['one empty paragraph', { type: 'doc', content: [{ type: 'paragraph' }] }],
  ])('is what the document itself writes: %s', (_name, json) => {
    const doc = PmNode.fromJSON(schema, json);
    expect(documentJson(doc)).toEqual(doc.toJSON());
  });

  it('after an edit holds the edit, and the same objects for the blocks it did not touch', () => {
    const start = EditorState.create({
      schema,
      doc: PmNode.fromJSON(schema, { type: 'doc', content: [para('one'), para('two'), para('three')] }),
    });
    const before = documentJson(start.doc);
    const typed = start.apply(start.tr.insertText('!', 1 + 'one'.length + 2 + 'two'.length));
    const after = documentJson(typed.doc);
    expect(after).toEqual(typed.doc.toJSON());
    expect(after.content?.[1]).toEqual(para('two!'));
    expect(before.content?.[1]).toEqual(para('two'));
    expect(after.content?.[0]).toBe(before.content?.[0]);
    expect(after.content?.[2]).toBe(before.content?.[2]);
  });
});
