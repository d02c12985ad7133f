import { describe, expect, it } from 'vitest';
import type { JSONContent } from '@tiptap/core';
import { cleanAttrs, cleanDocumentJson, codeLanguage, columnWidths, cssColor } from './attributeRules';
import { EVERYTHING } from './fixtures';

describe('cssColor', () => {
  it.each([
    '#ef4444',
    '#FFF',
    '#ffff',
    '#11223344',
    ' #fef08a ',
    'red',
    'RebeccaPurple',
    'transparent',
    'rgb(239, 68, 68)',
    'rgba(239,68,68,0.5)',
    'rgb(100% 0% 0%)',
    'rgb(239 68 68 / 50%)',
    'hsl(0, 84%, 60%)',
    'hsla(120deg, 100%, 50%, .3)',
    'hsl(210 40% 96% / 0.8)',
  ])('keeps the colour %j', (value) => {
    expect(cssColor(value)).toBe(value.trim());
  });

  it.each([
    ['a declaration after the colour', 'red; position: fixed; inset: 0; z-index: 99999'],
    ['a trailing semicolon', '#ef4444;'],
    ['an address', 'url(http://127.0.0.1:9/beacon)'],
    ['an address after a colour', 'red; background-image: url(http://127.0.0.1:9/b)'],
    ['an expression', 'expression(alert(1))'],
    ['an expression inside rgb()', 'rgb(expression(1), 0, 0)'],
    ['a variable', 'var(--x)'],
    ['a nested function', 'rgb(calc(1), 2, 3)'],
    ['a priority', 'red !important'],
    ['a keyword that is no colour', 'inherit'],
    ['a current-colour keyword', 'currentColor'],
    ['a word that is no colour', 'position'],
    ['hex of the wrong length', '#12345'],
    ['hex with other letters', '#ggg'],
    ['two arguments', 'rgb(1, 2)'],
    ['five arguments', 'rgba(1, 2, 3, 4, 5)'],
    ['a word argument', 'rgb(red, 0, 0)'],
    ['two slashes', 'rgb(1 2 3 / 4 / 5)'],
    ['another function', 'color-mix(in srgb, red, blue)'],
    ['markup', '"><img src=x onerror=alert(1)>'],
    ['a line break', 'red\nposition: fixed'],
    ['empty text', ''],
    ['a very long value', `#${'f'.repeat(70)}`],
  ])('refuses %s', (_name, value) => {
    expect(cssColor(value)).toBeNull();
  });

  it.each([[null], [undefined], [0xff0000], [{ toString: () => 'red' }], [['red']]])('refuses the non-text %j', (v) => {
    expect(cssColor(v)).toBeNull();
  });
});

describe('other attributes that reach a style or a class', () => {
  it.each([
    ['textStyle', { color: 'red; position: fixed' }, { color: null }],
    ['highlight', { color: 'url(http://x/)' }, { color: null }],
    ['callout', { type: 'info fixed inset-0 z-50' }, { type: 'info' }],
    ['callout', { type: 'tip"><b' }, { type: 'info' }],
    ['codeBlock', { language: 'js fixed inset-0' }, { language: null }],
    ['tableCell', { colspan: 1, colwidth: ['1px; background: url(x)'] }, { colspan: 1, colwidth: null }],
    ['tableHeader', { colwidth: [120, -4] }, { colwidth: null }],
    ['image', { width: '60%; position: fixed', alignment: 'left' }, { width: null, alignment: 'left' }],
    ['image', { width: 60 }, { width: '60%' }],
    ['genericEmbed', { width: 'calc(100% + 1px)' }, { width: null }],
    ['youtube', { width: '80', height: 'tall', start: -Infinity }, { width: 80, height: 360, start: 0 }],
    ['column', { width: '0.3' }, { width: 0.3 }],
    ['column', { width: 'wide' }, { width: 0.5 }],
    ['databaseBlock', { blockHeight: '100px; x' }, { blockHeight: null }],
  ])('%s %j becomes %j', (type, attrs, cleaned) => {
    expect(cleanAttrs(type, attrs)).toEqual(cleaned);
  });

  it.each([
    ['textStyle', { color: '#ef4444' }],
    ['highlight', { color: null }],
    ['callout', { type: 'warning' }],
    ['callout', { type: 'shout' }],
    ['codeBlock', { language: 'c++' }],
    ['tableCell', { colwidth: [120, 0] }],
    ['image', { width: '45%', alignment: 'right' }],
    ['youtube', { width: 100, height: 360, start: 90 }],
    ['paragraph', { anything: 'red; x' }],
  ])('%s %j is sound as it stands', (type, attrs) => {
    expect(cleanAttrs(type, attrs)).toBeNull();
  });

  it('reads languages and column widths strictly', () => {
    expect(codeLanguage('objective-c')).toBe('objective-c');
    expect(codeLanguage('a b')).toBeNull();
    expect(columnWidths([1.5])).toBeNull();
    expect(columnWidths('120')).toBeNull();
  });
});

describe('cleanDocumentJson', () => {
  const hostile: JSONContent = {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'plain' }] },
      {
        type: 'paragraph',
        content: [
          {
            type: 'text',
            text: 'covered',
            marks: [{ type: 'bold' }, { type: 'textStyle', attrs: { color: 'red; position: fixed; inset: 0' } }],
          },
          { type: 'text', text: ' fine', marks: [{ type: 'highlight', attrs: { color: '#fef08a' } }] },
        ],
      },
    ],
  };

  it('replaces only the unsound values and keeps the text, the other marks and untouched branches', () => {
    const cleaned = cleanDocumentJson(hostile);
    expect(cleaned.content?.[1].content?.[0]).toEqual({
      type: 'text',
      text: 'covered',
      marks: [{ type: 'bold' }, { type: 'textStyle', attrs: { color: null } }],
    });
    expect(cleaned.content?.[1].content?.[1]).toBe(hostile.content?.[1].content?.[1]);
    expect(cleaned.content?.[0]).toBe(hostile.content?.[0]);
    expect(hostile.content?.[1].content?.[0].marks?.[1].attrs?.color).toContain('position');
  });

  it('gives back the same object for a sound document', () => {
    expect(cleanDocumentJson(EVERYTHING)).toBe(EVERYTHING);
    expect(cleanDocumentJson(null)).toBeNull();
  });
});
