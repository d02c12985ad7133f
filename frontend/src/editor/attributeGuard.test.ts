import { afterEach, describe, expect, it } from 'vitest';
import { Editor, getSchema, type JSONContent } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import * as Y from 'yjs';
import { prosemirrorJSONToYDoc } from 'y-prosemirror';
import { COLLAB_FIELD, documentExtensions } from './extensions';

const BEACON = 'http://127.0.0.1:9/beacon';
const HOSTILE_COLOURS = [
  'red; position: fixed; inset: 0; z-index: 99999',
  `#f00; background-image: url(${BEACON})`,
  'expression(alert(1))',
];

/** Three coloured words and one highlighted one, each colour carrying more than a colour. */
function hostileDoc(): JSONContent {
  return {
    type: 'doc',
    content: [
      {
        type: 'paragraph',
        content: [
          ...HOSTILE_COLOURS.map((color, i) => ({
            type: 'text',
            text: `word${String(i)} `,
            marks: [{ type: 'textStyle', attrs: { color } }],
          })),
          { type: 'text', text: 'lit', marks: [{ type: 'highlight', attrs: { color: HOSTILE_COLOURS[0] } }] },
        ],
      },
      {
        type: 'callout',
        attrs: { type: 'info fixed inset-0' },
        content: [{ type: 'paragraph', content: [{ type: 'text', text: 'boxed' }] }],
      },
    ],
  };
}

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length > 0) editors.pop()?.destroy();
});

function editor(options: ConstructorParameters<typeof Editor>[0]): Editor {
  const ed = new Editor({ element: document.createElement('div'), ...options });
  editors.push(ed);
  return ed;
}

const INJECTED = /position|url\(|expression|inset/;

/** Neither what the document holds nor what it draws carries the injected declarations. */
function expectNothingInjected(ed: Editor) {
  expect(JSON.stringify(ed.getJSON())).not.toMatch(INJECTED);
  expect(ed.view.dom.innerHTML).not.toMatch(INJECTED);
}

/** The hostile document's text is all there, without what was injected. */
function expectClean(ed: Editor) {
  expectNothingInjected(ed);
  expect(ed.getText()).toContain('word0 word1 word2 lit');
  expect(ed.getText()).toContain('boxed');
}

describe('unsound attributes on every road into the editor', () => {
  it('draws a stored hostile document without its styles and classes, before any change', () => {
    const ed = editor({ extensions: documentExtensions(), content: hostileDoc(), editable: false });
    expect(ed.view.dom.innerHTML).not.toMatch(INJECTED);
    expect(ed.view.dom.querySelector('[data-callout]')?.className).toBe('callout callout-info');
  });

  it('cleans content replaced later (a version, a template, the assistant)', () => {
    const ed = editor({ extensions: documentExtensions(), content: { type: 'doc', content: [{ type: 'paragraph' }] } });
    ed.commands.setContent(hostileDoc(), true);
    expectClean(ed);
    ed.commands.insertContent({
      type: 'text',
      text: 'more',
      marks: [{ type: 'highlight', attrs: { color: 'url(x)' } }],
    });
    expectClean(ed);
  });

  it('cleans a colour set by a command, and keeps a sound one', () => {
    const ed = editor({
      extensions: documentExtensions(),
      content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'abc' }] }] },
    });
    ed.chain().selectAll().setColor(HOSTILE_COLOURS[1]).run();
    expectNothingInjected(ed);
    ed.chain().selectAll().setColor('#ef4444').setHighlight({ color: 'rgb(254 240 138)' }).run();
    expect(ed.getJSON().content?.[0].content?.[0].marks).toEqual([
      { type: 'textStyle', attrs: { color: '#ef4444' } },
      { type: 'highlight', attrs: { color: 'rgb(254 240 138)' } },
    ]);
    expect(ed.view.dom.innerHTML).toContain('color: rgb(239, 68, 68)');
  });

  it('reads pasted HTML through the colour rule', () => {
    const ed = editor({ extensions: documentExtensions(), content: { type: 'doc', content: [{ type: 'paragraph' }] } });
    ed.view.pasteHTML(
      `<p><mark data-color="red; position: fixed; inset: 0; z-index: 99999">lit</mark> and ` +
        `<span style="color: #22c55e">green</span> and <mark data-color="#bbf7d0">soft</mark></p>`,
      new Event('paste') as ClipboardEvent,
    );
    const marks = (ed.getJSON().content?.[0].content ?? []).map((n) => [n.text, n.marks ?? []]);
    expect(marks).toEqual([
      ['lit', [{ type: 'highlight', attrs: { color: null } }]],
      [' and ', []],
      ['green', [{ type: 'textStyle', attrs: { color: 'rgb(34, 197, 94)' } }]],
      [' and ', []],
      ['soft', [{ type: 'highlight', attrs: { color: '#bbf7d0' } }]],
    ]);
  });

  it('cleans what arrives through the shared document, and the clean copy goes back into it on the next edit', () => {
    const schema = getSchema(documentExtensions(false));
    const ydoc = prosemirrorJSONToYDoc(schema, hostileDoc(), COLLAB_FIELD);
    const ed = editor({
      extensions: [...documentExtensions(false), Collaboration.configure({ document: ydoc, field: COLLAB_FIELD })],
    });
    expectClean(ed);
    ed.chain().focus('end').insertContent('!').run();
    const shared = ydoc.getXmlFragment(COLLAB_FIELD).toString();
    expect(shared).toContain('word0');
    expect(shared).not.toMatch(INJECTED);
  });

  it('cleans a remote change made after the editor opened', () => {
    const schema = getSchema(documentExtensions(false));
    const ydoc = new Y.Doc();
    const ed = editor({
      extensions: [...documentExtensions(false), Collaboration.configure({ document: ydoc, field: COLLAB_FIELD })],
    });
    const remote = prosemirrorJSONToYDoc(schema, hostileDoc(), COLLAB_FIELD);
    Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(remote));
    expectClean(ed);
  });
});
