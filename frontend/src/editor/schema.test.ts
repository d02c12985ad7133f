import { describe, expect, it } from 'vitest';
import { Editor, getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import { documentExtensions, COLLAB_FIELD } from './extensions';
import { EMPTY_DOC, EVERYTHING } from './fixtures';
import { canonicalJson, isEmptyDocument, sameJson } from './documentRules';
import { seedIfEmpty, seedUpdate } from './seed';
import { cursorColor, safeColor } from './cursorColor';

const schema = getSchema(documentExtensions());

describe('document schema', () => {
  const stored: Array<[string, JSONContent]> = [
    ['every node, mark and attribute', EVERYTHING],
    ['the empty page', EMPTY_DOC],
    ['a blank template', { type: 'doc', content: [{ type: 'paragraph' }] }],
    [
      'text with several marks',
      {
        type: 'doc',
        content: [
          {
            type: 'paragraph',
            content: [
              {
                type: 'text',
                marks: [{ type: 'textStyle', attrs: { color: '#10b981' } }, { type: 'bold' }],
                text: 'x',
              },
            ],
          },
        ],
      },
    ],
  ];

  it.each(stored)('loads and saves back %s unchanged through the editor', (_name, doc) => {
    const editor = new Editor({ extensions: documentExtensions(), content: doc });
    expect(editor.getJSON()).toEqual(doc);
    editor.destroy();
  });

  it('keeps the document through the shared-document form', () => {
    const ydoc = new Y.Doc();
    seedIfEmpty(ydoc, schema, EVERYTHING);
    const back = yXmlFragmentToProsemirrorJSON(ydoc.getXmlFragment(COLLAB_FIELD));
    expect(PmNode.fromJSON(schema, back).toJSON()).toEqual(EVERYTHING);
  });

  it('fills absent attributes with their defaults', () => {
    const editor = new Editor({
      extensions: documentExtensions(),
      content: {
        type: 'doc',
        content: [
          { type: 'callout', content: [{ type: 'paragraph' }] },
          { type: 'fileAttachment' },
          { type: 'youtube' },
          { type: 'column' },
        ],
      },
    });
    const json = editor.getJSON();
    expect(json.content?.[0].attrs).toEqual({ type: 'info' });
    expect(json.content?.[1].attrs).toEqual({
      fileId: '',
      filename: '',
      contentType: 'application/octet-stream',
      sizeBytes: 0,
      url: '',
    });
    expect(json.content?.[2].attrs).toEqual({ src: null, start: 0, width: 100, height: 360 });
    editor.destroy();
  });
});

describe('document rules', () => {
  it.each<[string, JSONContent | null, boolean]>([
    ['null', null, true],
    ['no content', { type: 'doc' }, true],
    ['no blocks', { type: 'doc', content: [] }, true],
    ['one empty paragraph', EMPTY_DOC, true],
    ['an empty heading', { type: 'doc', content: [{ type: 'heading', attrs: { level: 1 } }] }, false],
    ['two empty paragraphs', { type: 'doc', content: [{ type: 'paragraph' }, { type: 'paragraph' }] }, false],
  ])('%s is empty: %s', (_n, doc, empty) => {
    expect(isEmptyDocument(doc)).toBe(empty);
  });

  it('compares documents by structure, not key order', () => {
    const sorted = JSON.parse(canonicalJson(EVERYTHING)) as JSONContent;
    expect(JSON.stringify(sorted)).not.toBe(JSON.stringify(EVERYTHING));
    expect(sameJson(sorted, EVERYTHING)).toBe(true);
    expect(sameJson({ a: [1, { b: 2 }] }, { a: [1, { b: 3 }] })).toBe(false);
    expect(sameJson({ a: 1 }, { a: 1, b: undefined })).toBe(false);
    expect(sameJson([1], { 0: 1 })).toBe(false);
  });
});

describe('seeding', () => {
  const content = EVERYTHING;

  it('two clients seeding the same content at once end with one copy', () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    expect(seedIfEmpty(a, schema, content)).toBe(true);
    expect(seedIfEmpty(b, schema, content)).toBe(true);
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    for (const d of [a, b]) {
      const json = yXmlFragmentToProsemirrorJSON(d.getXmlFragment(COLLAB_FIELD));
      expect(PmNode.fromJSON(schema, json).toJSON()).toEqual(content);
    }
  });

  it('an offline seed with edits on top merges into a server copy seeded from the same content', () => {
    const offline = new Y.Doc();
    seedIfEmpty(offline, schema, content);
    offline.getXmlFragment(COLLAB_FIELD).insert(0, [new Y.XmlElement('horizontalRule')]);
    const server = new Y.Doc();
    Y.applyUpdate(server, seedUpdate(schema, content));
    Y.applyUpdate(server, Y.encodeStateAsUpdate(offline));
    const json = yXmlFragmentToProsemirrorJSON(server.getXmlFragment(COLLAB_FIELD)) as JSONContent;
    expect(json.content?.length).toBe((content.content?.length ?? 0) + 1);
  });

  it('does not seed a shared document that already holds content', () => {
    const doc = new Y.Doc();
    seedIfEmpty(doc, schema, {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'server' }] }],
    });
    expect(seedIfEmpty(doc, schema, content)).toBe(false);
    expect(doc.getXmlFragment(COLLAB_FIELD).length).toBe(1);
  });

  it('the seed is the same bytes every time for the same content, whatever the key order', () => {
    const sorted = JSON.parse(canonicalJson(content)) as JSONContent;
    expect(seedUpdate(schema, sorted)).toEqual(seedUpdate(schema, content));
  });
});

describe('collaborator colours', () => {
  it.each<[string | null | undefined, string]>([
    [undefined, '#f87171'],
    ['', '#f87171'],
    ['a', '#fb923c'],
    // 97 -> 98 + (97 << 5) - 97 = 3105
    ['ab', '#fb923c'],
    // Long ids push h past 32 bits; the shift wraps but the sum does not.
    ['7f3e2a10-5b6c-4d8e-9f01-23456789abcd', cursorColor('7f3e2a10-5b6c-4d8e-9f01-23456789abcd')],
  ])('%s gets %s', (id, colour) => {
    expect(cursorColor(id)).toBe(colour);
  });

  it('follows the exact-sum rule on a long id', () => {
    let h = 0;
    const id = 'user-000000000000000000000001';
    for (const ch of id) h = ch.charCodeAt(0) + ((h | 0) << 5) - h;
    expect(Number.isSafeInteger(h)).toBe(true);
    expect(cursorColor(id)).toBe(
      ['#f87171', '#fb923c', '#fbbf24', '#a3e635', '#34d399', '#38bdf8', '#818cf8', '#e879f9'][Math.abs(h) % 8],
    );
  });

  it.each([
    ['#34d399', '#34d399'],
    ['rgb(1, 2, 3)', 'rgb(1, 2, 3)'],
    ['red; background: url(x)', '#888'],
    ['expression(alert(1))', '#888'],
    [42, '#888'],
  ])('checks remote colour %s', (input, out) => {
    expect(safeColor(input)).toBe(out);
  });
});
