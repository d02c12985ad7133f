import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { documentEditors } from '../testing/documentEditor';
import { setupI18n } from '../../i18n';
import { collapsedToggles } from './toggle';
import { loadKatex } from './mathBlock';
import { showAllWatched } from './nearViewport';

const p = (text?: string): JSONContent =>
  text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' };
const toggle = (summary: string, ...content: JSONContent[]): JSONContent => ({
  type: 'toggle',
  attrs: { summary },
  content,
});

const open = documentEditors();
afterEach(() => {
  window.__collabAwarenessPositions = [];
});
beforeAll(async () => {
  setupI18n();
  await loadKatex();
});

const summaries = (e: Editor) => Array.from(e.view.dom.querySelectorAll<HTMLElement>('.toggle-summary'));
const click = (el: Element) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

describe('toggles', () => {
  it('clicking a nested summary collapses the nested toggle only, and the browser does not fold it', () => {
    const e = open([toggle('Outer', p('a'), toggle('Inner', p('b')))]);
    const inner = summaries(e)[1];
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    inner.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    const details = e.view.dom.querySelectorAll('details[data-toggle]');
    expect([details[0].hasAttribute('data-collapsed'), details[1].hasAttribute('data-collapsed')]).toEqual([
      false,
      true,
    ]);
    click(summaries(e)[1]);
    expect(collapsedToggles(e.state)).toEqual([]);
  });

  it('stays collapsed when text is typed above it, and is forgotten by a new editor', () => {
    const e = open([p('top'), toggle('T', p('x'))]);
    click(summaries(e)[0]);
    const before = collapsedToggles(e.state)[0];
    e.commands.insertContentAt(1, 'more ');
    expect(collapsedToggles(e.state)).toEqual([before + 5]);
    expect(e.view.dom.querySelector('details')?.hasAttribute('data-collapsed')).toBe(true);
    expect(e.getJSON().content?.[1]).toEqual(toggle('T', p('x')));
    const doc = e.getJSON();
    e.destroy();
    expect(collapsedToggles(open(doc.content ?? []).state)).toEqual([]);
  });

  it('drops a collapsed toggle that is deleted', () => {
    const e = open([toggle('T', p('x')), p('after')]);
    click(summaries(e)[0]);
    e.commands.deleteRange({ from: 0, to: e.state.doc.child(0).nodeSize });
    expect(collapsedToggles(e.state)).toEqual([]);
  });

  it.each<[string, string, JSONContent]>([
    [
      'its summary element',
      '<details data-toggle><summary> Details </summary><p>x</p></details>',
      toggle('Details', p('x')),
    ],
    ['no summary element', '<details data-toggle><p>x</p></details>', toggle('Toggle', p('x'))],
    [
      'its own written form',
      '<details data-toggle open><summary class="toggle-summary">S</summary><div class="toggle-content"><p>x</p></div></details>',
      toggle('S', p('x')),
    ],
    ['the earlier form', '<div data-type="toggle" data-summary="Old"><p>x</p></div>', toggle('Old', p('x'))],
  ])('read from HTML with %s', (_n, html, json) => {
    expect(open(html).getJSON().content?.[0]).toEqual(json);
  });

  it('marks a collapsed toggle with the collaborators whose cursor is inside it', () => {
    const e = open([toggle('T', p('inside')), p('outside')]);
    click(summaries(e)[0]);
    const size = e.state.doc.child(0).nodeSize;
    window.__collabAwarenessPositions = [
      { anchor: 3, head: 3, name: 'Bob', color: '#34d399' },
      { anchor: size + 2, head: 4, name: 'Eve', color: '#f87171' },
      { anchor: size + 2, head: size + 2, name: 'Out', color: '#000000' },
      { anchor: 0, head: 0, name: 'Edge', color: '#111111' },
    ];
    window.dispatchEvent(new CustomEvent('collab-awareness-change'));
    const details = e.view.dom.querySelector('details');
    expect(details?.getAttribute('data-collab-inside')).toBe('Bob, Eve');
    expect(details?.getAttribute('data-collab-colors')).toBe('#34d399,#f87171');
  });
});

describe('math blocks', () => {
  const view = (e: Editor) => e.view.dom.querySelector<HTMLElement>('.math-block');
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('renders with KaTeX, draws LaTeX errors in place and shows an empty formula as such', async () => {
    const e = open([
      { type: 'mathBlock', attrs: { formula: 'x^2' } },
      { type: 'mathBlock', attrs: { formula: '\\frac{' } },
      { type: 'mathBlock', attrs: { formula: '' } },
    ]);
    await settle();
    const blocks = e.view.dom.querySelectorAll('.math-block');
    expect(blocks[0].querySelector('.katex')).not.toBeNull();
    expect(blocks[1].querySelector('.katex-error')).not.toBeNull();
    expect(blocks[2].textContent).toContain('empty');
    expect(blocks[0].getAttribute('title')).toBe('Double-click to edit');
  });

  it('does not run trusted commands', async () => {
    const e = open([{ type: 'mathBlock', attrs: { formula: '\\href{javascript:alert(1)}{x}' } }]);
    await settle();
    expect(view(e)?.querySelector('a')).toBeNull();
  });

  it('edits on double-click and writes the text back on Escape; after an undo it opens on the restored formula', async () => {
    const e = open([{ type: 'mathBlock', attrs: { formula: 'a' } }]);
    view(e)?.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    const input = view(e)?.querySelector<HTMLTextAreaElement>('.math-editor-input');
    expect(input?.value).toBe('a');
    expect(input?.placeholder).toBe('LaTeX formula, e.g. E = mc^2');
    expect(view(e)?.querySelector('.math-editor-hint')?.textContent).toBe('Press Esc or click outside to confirm');
    if (!input) throw new Error('no editor');
    input.value = 'b + c';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(e.getJSON().content?.[0].attrs).toEqual({ formula: 'b + c' });
    expect(view(e)?.querySelector('textarea')).toBeNull();
    e.commands.undo();
    view(e)?.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(view(e)?.querySelector<HTMLTextAreaElement>('.math-editor-input')?.value).toBe('a');
  });

  it('stays in display mode when the editor is read-only', () => {
    const e = open([{ type: 'mathBlock', attrs: { formula: 'a' } }]);
    e.setEditable(false);
    view(e)?.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(view(e)?.querySelector('textarea')).toBeNull();
  });

  it('insertMath inserts the default formula, written as HTML that reads back', () => {
    const e = open([p('x')]);
    e.commands.insertMath();
    const math = e.getJSON().content?.find((b) => b.type === 'mathBlock');
    expect(math?.attrs).toEqual({ formula: 'E = mc^2' });
    expect(e.getHTML()).toContain('<div formula="E = mc^2" data-math="">E = mc^2</div>');
    const again = new Editor({ extensions: documentExtensions(), content: e.getHTML() });
    expect(again.getJSON()).toEqual(e.getJSON());
    again.destroy();
  });
});

describe('math blocks far from the viewport', () => {
  // jsdom has no intersection observer: this one reports what a test says comes into view.
  const watched = new Map<Element, FakeObserver>();
  class FakeObserver {
    readonly options: IntersectionObserverInit | undefined;
    constructor(
      private readonly callback: (entries: Partial<IntersectionObserverEntry>[]) => void,
      options?: IntersectionObserverInit,
    ) {
      this.options = options;
    }
    observe(el: Element) {
      watched.set(el, this);
    }
    unobserve(el: Element) {
      watched.delete(el);
    }
    disconnect() {
      for (const [el, observer] of watched) if (observer === this) watched.delete(el);
    }
    static comeIntoView(el: Element) {
      watched.get(el)?.callback([{ target: el, isIntersecting: true }]);
    }
  }
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const formulas = (e: Editor) => Array.from(e.view.dom.querySelectorAll<HTMLElement>('.math-block'));

  beforeEach(() => {
    watched.clear();
    vi.stubGlobal('IntersectionObserver', FakeObserver);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('shows the source until the formula comes near, then draws it with KaTeX and keeps it drawn', async () => {
    const e = open([
      { type: 'mathBlock', attrs: { formula: 'x^2' } },
      { type: 'mathBlock', attrs: { formula: 'y^3' } },
    ]);
    await frame();
    const [first, second] = formulas(e);
    expect(watched.has(first) && watched.has(second)).toBe(true);
    expect([...watched.values()][0].options?.rootMargin).toBe('200% 0px');
    expect(first.querySelector('.katex')).toBeNull();
    expect(first.textContent).toBe('x^2');

    FakeObserver.comeIntoView(first);
    await settle();
    expect(first.querySelector('.katex')).not.toBeNull();
    expect(second.querySelector('.katex')).toBeNull();
    expect(watched.has(first)).toBe(false);

    // A changed formula is drawn at once once it has been near.
    e.commands.command(({ tr }) => {
      tr.setNodeAttribute(0, 'formula', 'z_1');
      return true;
    });
    await settle();
    expect(first.querySelector('.katex')?.textContent).toContain('z');
  });

  it('stops watching a deleted formula, and draws every waiting one when asked (an export)', async () => {
    const e = open([
      { type: 'mathBlock', attrs: { formula: 'a' } },
      { type: 'mathBlock', attrs: { formula: 'b' } },
    ]);
    await frame();
    const gone = formulas(e)[0];
    e.commands.deleteRange({ from: 0, to: 1 });
    expect(watched.has(gone)).toBe(false);
    await showAllWatched();
    expect(formulas(e)).toHaveLength(1);
    expect(formulas(e)[0].querySelector('.katex')).not.toBeNull();
    expect(watched.size).toBe(0);
  });

  it('double-click edits a formula that was never drawn, and Escape draws the new one', async () => {
    const e = open([{ type: 'mathBlock', attrs: { formula: 'a' } }]);
    await frame();
    const math = formulas(e)[0];
    math.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    const input = math.querySelector<HTMLTextAreaElement>('.math-editor-input');
    if (!input) throw new Error('no editor');
    input.value = 'q^2';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(e.getJSON().content?.[0].attrs).toEqual({ formula: 'q^2' });
    FakeObserver.comeIntoView(math);
    await settle();
    expect(math.querySelector('.katex')).not.toBeNull();
  });
});
