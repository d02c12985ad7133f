import { beforeAll, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { documentExtensions } from '../extensions';
import { documentEditors } from '../testing/documentEditor';
import { setupI18n } from '../../i18n';
import { formatCalendarDate, localCalendarDate } from './dateLabel';

const p = (text?: string): JSONContent =>
  text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' };
const col = (width: number, ...content: JSONContent[]): JSONContent => ({ type: 'column', attrs: { width }, content });
const row = (...columns: JSONContent[]): JSONContent => ({ type: 'columnLayout', content: columns });

const open = documentEditors();
beforeAll(() => {
  setupI18n();
});

/** Puts the cursor into the first text that reads `text`. */
function cursorAt(e: Editor, text: string): void {
  let at = -1;
  e.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isText && node.text === text) at = pos;
  });
  e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, at)));
}

describe('column layouts', () => {
  it.each([2, 3])('"%i Columns" inserts a row with that many empty columns', (n) => {
    const e = open([p('before')]);
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    e.commands.insertColumnLayout(n);
    const layout = e.getJSON().content?.find((b) => b.type === 'columnLayout');
    expect(layout?.content).toHaveLength(n);
    expect(layout?.content?.every((c) => c.attrs?.width === (n === 2 ? 0.5 : 0.3333))).toBe(true);
    // Typing into one column leaves the others in place until they are used.
    e.commands.insertContent('x');
    expect(e.getJSON().content?.find((b) => b.type === 'columnLayout')?.content).toHaveLength(n);
  });

  it('moving the last block out of the left column replaces the row by the right column', () => {
    const e = open([row(col(0.5, p('left')), col(0.5, p('right'), p('more'))), p('below')]);
    cursorAt(e, 'below');
    let left = -1;
    e.state.doc.descendants((node, pos) => {
      if (left < 0 && node.isText && node.text === 'left') left = pos;
    });
    e.view.dispatch(e.state.tr.delete(left, left + 'left'.length));
    expect(e.getJSON().content).toEqual([p('right'), p('more'), p('below')]);
  });

  it('emptying one of three columns leaves a row of the two others at 0.5', () => {
    const e = open([row(col(0.3333, p('a')), col(0.3333, p('b')), col(0.3333, p('c'))), p('below')]);
    cursorAt(e, 'below');
    let b = -1;
    e.state.doc.descendants((node, pos) => {
      if (b < 0 && node.isText && node.text === 'b') b = pos;
    });
    e.view.dispatch(e.state.tr.delete(b, b + 1));
    expect(e.getJSON().content?.[0]).toEqual(row(col(0.5, p('a')), col(0.5, p('c'))));
  });

  it('keeps the emptied column that holds the cursor, and a stored empty column', () => {
    const e = open([row(col(0.4, p('a')), col(0.3), col(0.3, p('c')))]);
    cursorAt(e, 'a');
    e.commands.deleteRange({ from: e.state.selection.from, to: e.state.selection.from + 1 });
    expect(e.getJSON().content?.[0].content?.map((c) => c.attrs?.width)).toEqual([0.4, 0.3, 0.3]);
  });

  it.each<[string, number, [number, number]]>([
    ['+30 %', 180, [0.8, 0.2]],
    ['+45 %', 270, [0.9, 0.1]],
  ])('dragging the divider by %s of the row', (_n, dx, widths) => {
    // jsdom measures nothing, so the row counts as 600 px.
    const e = open([row(col(0.5, p('a')), col(0.5, p('b')))]);
    const dividers = e.view.dom.querySelectorAll('.qv-column-divider');
    expect(dividers).toHaveLength(1);
    expect(dividers[0].getAttribute('title')).toBe('Drag to resize columns');
    dividers[0].dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: 100 }));
    expect(document.body.style.cursor).toBe('col-resize');
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 100 + dx }));
    document.dispatchEvent(new MouseEvent('mouseup'));
    expect(document.body.style.cursor).toBe('');
    expect(e.getJSON().content?.[0].content?.map((c) => c.attrs?.width)).toEqual(widths);
    const outer = e.view.dom.querySelector<HTMLElement>('[data-column]');
    expect(outer?.getAttribute('style')).toContain(`flex: ${String(widths[0])} 1 0`);
  });

  it('reads rows in the current and the earlier HTML form', () => {
    const e = open(
      '<div data-column-layout class="qv-column-layout-wrapper"><div class="qv-column-layout">' +
        '<div data-column data-width="0.7"><div class="qv-column-content"><p>x</p></div></div>' +
        '<div data-column data-width="wide"><p>y</p></div></div></div>' +
        '<div data-type="column-layout"><div data-type="column" data-width="0.3"><p>z</p></div><div data-type="column"><p>w</p></div></div>',
    );
    expect(e.getJSON().content?.slice(0, 2)).toEqual([
      row(col(0.7, p('x')), col(0.5, p('y'))),
      row(col(0.3, p('z')), col(0.5, p('w'))),
    ]);
  });
});

describe('callouts', () => {
  it.each([
    ['error', '🚨'],
    ['shout', '💡'],
  ])('a pasted %s callout shows %s and its type class', (type, icon) => {
    const e = open(`<div data-callout data-type="${type}"><p>hi</p></div>`);
    expect(e.getJSON().content?.[0]).toEqual({ type: 'callout', attrs: { type }, content: [p('hi')] });
    const box = e.view.dom.querySelector('[data-callout]');
    expect(box?.className).toBe(`callout callout-${type}`);
    expect(box?.querySelector('.callout-icon')?.textContent).toBe(icon);
    expect(box?.querySelector('.callout-content')?.textContent).toBe('hi');
  });

  it('setCallout wraps the selected blocks, and its HTML reads back the same', () => {
    const e = open([p('one'), p('two')]);
    e.commands.selectAll();
    e.commands.setCallout('warning');
    const doc = e.getJSON();
    expect(doc.content).toEqual([{ type: 'callout', attrs: { type: 'warning' }, content: [p('one'), p('two')] }]);
    const again = new Editor({ extensions: documentExtensions(), content: e.getHTML() });
    expect(again.getJSON()).toEqual(doc);
    again.destroy();
  });
});

describe('date chips', () => {
  it("label today's local date in the chip and as plain text", () => {
    const today = formatCalendarDate(localCalendarDate(new Date()));
    const e = open([{ type: 'paragraph', content: [{ type: 'dateMention', attrs: { date: today } }] }]);
    const chip = e.view.dom.querySelector('[data-type="dateMention"]');
    expect(chip?.textContent).toBe('📅 Today');
    expect(chip?.getAttribute('contenteditable')).toBe('false');
    expect(e.getText()).toBe('📅 Today');
    expect(e.getJSON().content?.[0].content?.[0].attrs).toEqual({ date: today });
  });
});
