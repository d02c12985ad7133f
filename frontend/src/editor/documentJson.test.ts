import { describe, expect, it, vi } from 'vitest';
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

  it('converts nothing until the content is read, then once, and reads as the document it was made from', () => {
    const start = EditorState.create({
      schema,
      doc: PmNode.fromJSON(schema, { type: 'doc', content: [para('one'), para('two')] }),
    });
    const typed = start.apply(start.tr.insertText('?', 1));
    const reads = vi.spyOn(PmNode.prototype, 'forEach');
    try {
      const report = documentJson(typed.doc);
      // Later changes do not reach a report already made.
      typed.apply(typed.tr.insertText('late', 1));
      expect(reads).not.toHaveBeenCalled();
      const expected = { type: 'doc', content: [para('?one'), para('two')] };
      expect(JSON.parse(JSON.stringify(report))).toEqual(expected);
      expect({ ...report }).toEqual(expected);
      expect(structuredClone(report)).toEqual(expected);
      expect(Object.keys(report)).toEqual(['type', 'content']);
      // Converted on the first read only.
      const calls = reads.mock.calls.length;
      expect(calls).toBeGreaterThan(0);
      expect(JSON.stringify(report)).toBe(JSON.stringify(expected));
      expect(reads).toHaveBeenCalledTimes(calls);
    } finally {
      reads.mockRestore();
    }
  });
});
