import { describe, expect, it } from 'vitest';
import {
  buildOptionsFromValues,
  convertCsvField,
  csvCellValue,
  detectDecimalSeparator,
  inferColumnType,
  parseCsv,
} from './csv';

describe('parseCsv', () => {
  it.each([
    ['a quoted comma, line break and doubled quote', 'h\n"a,b\nc""d"\n', [['h'], ['a,b\nc"d']]],
    [
      'a final line break adds no record',
      'a,b\n1,2\n',
      [
        ['a', 'b'],
        ['1', '2'],
      ],
    ],
    [
      'a final record of empty fields is dropped',
      'a,b\n1,2\n,,\n',
      [
        ['a', 'b'],
        ['1', '2'],
      ],
    ],
    ['CRLF and lone CR end records', 'a\r\nb\rc', [['a'], ['b'], ['c']]],
    ['a blank line inside is one empty field', 'a\n\nb', [['a'], [''], ['b']]],
    ['a quote in mid-field switches to quoted mode', 'ab"c,d"e', [['abc,de']]],
    [
      'a byte-order mark is not part of the first header',
      '\uFEFFName,Qty\nx,1',
      [
        ['Name', 'Qty'],
        ['x', '1'],
      ],
    ],
    ['an empty text has no records', '', []],
    ['a trailing empty field stays', 'a,', [['a', '']]],
  ])('%s', (_name, text, records) => {
    expect(parseCsv(text)).toEqual(records);
  });
});

describe('detectDecimalSeparator', () => {
  it.each([
    ['more comma decimals', ['3,5', '2,25', '1.5', 'x'], 'comma'],
    ['a tie is dot', ['3,5', '1.5'], 'dot'],
    ['blank fields are not counted', [' ', '', '-3,5 '], 'comma'],
    ['integers count for neither', ['1', '2', '3'], 'dot'],
    ['only the first 500 non-blank fields', [...Array(500).fill('1.5'), ...Array(600).fill('1,5')], 'dot'],
  ])('%s', (_name, texts, expected) => {
    expect(detectDecimalSeparator(texts as string[])).toBe(expected);
  });
});

describe('inferColumnType', () => {
  const dates = ['2024-01-01', '2024-02-03', '2024-03-04 10:30', '2024-04-05T08:00:00Z', '2024-05-06T08:00:00.5+02:00'];
  const tenMulti = [
    'red, blue',
    'blue; green',
    'red,green',
    'green;red',
    'blue, red',
    'red; blue',
    'green, blue',
    'blue;red',
    'red, green',
    'green, blue',
  ];
  it.each([
    ['nothing but blanks', ['', '  '], 'dot', 'text'],
    ['1 and 0 are checkbox, not number', ['1', '0', '1', '0'], 'dot', 'checkbox'],
    ['yes/no in any case', ['Yes', 'NO', 'true', 'False'], 'dot', 'checkbox'],
    ['comma decimals with the comma separator', ['3,5', '2,25', '7'], 'comma', 'number'],
    ['comma decimals with the dot separator', ['3,5', '2,25', '7'], 'dot', 'text'],
    ['90 % numbers is enough', [...Array(9).fill('12'), 'n/a'], 'dot', 'number'],
    ['emails', ['a@b.co', 'x.y@z.org'], 'dot', 'email'],
    ['urls by their start', ['https://a.test', 'HTTP://b.test', 'www.c.test'], 'dot', 'url'],
    ['four dates are too few', dates.slice(0, 4), 'dot', 'text'],
    ['five dates', dates, 'dot', 'date'],
    ['an impossible month is no date', [...dates.slice(0, 4), '2024-13-01', '2024-14-01'], 'dot', 'text'],
    ['an impossible day is no date', [...dates.slice(0, 4), '2024-02-30', '2023-02-29'], 'dot', 'text'],
    ['ten two-colour values are multi-select', tenMulti, 'dot', 'multi_select'],
    ['3 distinct parts of 5 is too many', ['red; blue', 'blue', 'red, green'], 'dot', 'text'],
    [
      'a repeated status is select',
      ['Open', 'Open', 'Open', 'Done', 'Open', 'Done', 'Open', 'Open', 'Done', 'Open'],
      'dot',
      'select',
    ],
    ['too few values for select', ['Open', 'Open'], 'dot', 'text'],
    ['all distinct is text', ['a', 'b', 'c', 'd'], 'dot', 'text'],
  ])('%s', (_name, texts, separator, type) => {
    expect(inferColumnType(texts as string[], separator as 'dot' | 'comma')).toBe(type);
  });
});

describe('buildOptionsFromValues', () => {
  it('takes distinct values in order of first appearance, split when asked, through the palette', () => {
    const options = buildOptionsFromValues(['red, blue', 'blue; green', ' red ', ''], true);
    expect(options.map((o) => [o.label, o.color])).toEqual([
      ['red', 'gray'],
      ['blue', 'red'],
      ['green', 'orange'],
    ]);
    expect(new Set(options.map((o) => o.id)).size).toBe(3);
  });

  it('compares case-sensitively and keeps a comma when not splitting', () => {
    expect(buildOptionsFromValues(['Red', 'red', 'a, b'], false).map((o) => o.label)).toEqual(['Red', 'red', 'a, b']);
  });
});

describe('csvCellValue', () => {
  const options = {
    options: [
      { id: 'o1', label: 'Red', color: 'red' },
      { id: 'o2', label: 'Blue', color: 'blue' },
    ],
  };
  const prop = (type: string, config = {}) => ({ id: 'p', name: 'P', type, config });
  it.each([
    ['a blank field leaves the cell out', '  ', prop('text'), 'dot', undefined, []],
    ['text keeps the field untrimmed', ' hi ', prop('text'), 'dot', ' hi ', []],
    ['a comma decimal', '3,5', prop('number'), 'comma', 3.5, []],
    ['a number that is none is reported', 'abc', prop('number'), 'dot', undefined, ['abc']],
    ['on is false', 'on', prop('checkbox'), 'dot', false, []],
    ['YES is true', 'YES', prop('checkbox'), 'dot', true, []],
    ['a date alone stays a calendar date', '2024-03-05', prop('date'), 'dot', { start: '2024-03-05' }, []],
    [
      'a date-time becomes its UTC timestamp',
      '2024-03-05T10:00:00+02:00',
      prop('date'),
      'dot',
      { start: '2024-03-05T08:00:00.000Z' },
      [],
    ],
    ['a text that is no date stays text', 'soon', prop('date'), 'dot', 'soon', []],
    ['an impossible day stays as written', ' 2024-02-30 ', prop('date'), 'dot', '2024-02-30', []],
    ['a select label in any case', 'blue', prop('select', options), 'dot', 'o2', []],
    ['an unmatched select label is reported', 'Green', prop('select', options), 'dot', undefined, ['Green']],
    [
      'multi-select parts, unmatched ones reported',
      'red; green, Blue',
      prop('multi_select', options),
      'dot',
      ['o1', 'o2'],
      ['green'],
    ],
  ])('%s', (_name, text, property, separator, value, lost) => {
    const field = convertCsvField(text, property, separator as 'dot' | 'comma');
    expect(field.value).toEqual(value);
    expect(field.lost).toEqual(lost);
    expect(csvCellValue(text, property, separator as 'dot' | 'comma')).toEqual(value);
  });
});
