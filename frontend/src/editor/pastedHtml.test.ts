import { afterAll, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from './extensions';
import { loadClipboardCorpus } from './testing/clipboardCorpus.mjs';

const corpus = loadClipboardCorpus();

// One editor for every paste: each paste starts from the same one-paragraph document.
let editor: Editor | null = null;
afterAll(() => editor?.destroy());

function pasteInto(html: string): Editor {
  editor ??= new Editor({ element: document.createElement('div'), extensions: documentExtensions() });
  editor.commands.setContent({
    type: 'doc',
    content: [{ type: 'paragraph', content: [{ type: 'text', text: 'before' }] }],
  });
  editor.commands.focus('end');
  editor.view.pasteHTML(html, new Event('paste') as ClipboardEvent);
  return editor;
}

/** Nothing in the drawn document can run script, reach another host by a style, or clobber. */
function expectInert(ed: Editor) {
  const dom = ed.view.dom;
  for (const el of Array.from(dom.querySelectorAll('*'))) {
    for (const attr of Array.from(el.attributes)) {
      expect(attr.name, `${el.tagName} ${attr.name}`).not.toMatch(/^on/i);
      if (['href', 'src', 'xlink:href', 'action', 'formaction'].includes(attr.name)) {
        expect(attr.value.trim(), `${el.tagName} ${attr.name}`).not.toMatch(/^(javascript|vbscript|data:text\/html)/i);
      }
      if (attr.name === 'style') expect(attr.value).not.toMatch(/url\(|expression|position/i);
    }
  }
  expect(dom.querySelector('script, object, embed, form, svg, math, base, meta, link, style')).toBeNull();
}

describe('pasting HTML', () => {
  it('keeps both paragraphs around a clobbering form', () => {
    const ed = pasteInto('<p>Keep this</p><form><input name="nodeName">1</form><p>And this</p>');
    const texts = (ed.getJSON().content ?? []).map((block) => block.content?.map((n) => n.text).join(''));
    expect(texts).toContain('And this');
    expect(ed.getText()).toMatch(/beforeKeep this[\s\S]*And this/);
  });

  it.each([
    ['a form that clobbers attributes', '<form><input name="attributes"></form>'],
    ['a form that clobbers its children', '<form id="x"><input name="firstChild"><input name="childNodes"></form>'],
    ['an image named like a document property', '<img name="body" src="x"><img name="getElementById">'],
    ['an element whose id is a document property', '<div id="cookie">c</div><a id="location" href="#">l</a>'],
  ])('pastes around %s', (_name, clobber) => {
    const ed = pasteInto(`<p>Keep this</p>${clobber}<p>And this</p>`);
    expect(ed.getText()).toMatch(/Keep this[\s\S]*And this/);
    expectInert(ed);
  });
});

describe.skipIf(!corpus)('the shared clipboard corpus through the paste path', () => {
  const vectors = corpus?.vectors ?? [];
  const clipboards = corpus?.clipboards ?? [];

  it('holds the cases it was given', () => {
    expect(vectors.length).toBeGreaterThan(100);
    expect(clipboards.length).toBeGreaterThan(10);
  });

  it.each(vectors.map((v, i) => [i, v.title, v.payload]))(
    'script vector %i (%s) pastes inert',
    (_i, _title, payload) => {
      const ed = pasteInto(String(payload));
      expectInert(ed);
      expect(ed.getText()).toContain('before');
    },
  );

  it.each(clipboards.map((c) => [c.name, c.html]))('office clipboard %s pastes its text', (_name, html) => {
    const ed = pasteInto(html);
    expectInert(ed);
    // Some words of the clipboard's own text reach the document.
    const body = new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';
    const words = body.split(/\s+/).filter((w) => /^[A-Za-z]{4,}$/.test(w));
    const pasted = ed.getText();
    if (words.length > 0) expect(words.some((w) => pasted.includes(w))).toBe(true);
  });
});
