import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Page } from '../../api/types';
import {
  chosenOptions,
  committedDate,
  committedNumber,
  dateInputValue,
  formatDateCell,
  formatFormulaValue,
  formatNumberCell,
  isWebLink,
  isChosen,
  numberFormatOf,
  pageIdsOf,
  toggleMulti,
  toggleSelect,
} from './cellRules';
import { isEmptyCell, normalizeOptions, optionChipClass, textForm } from './cellValues';
import { createLabel, pageChipText, pickablePages, pickerChipText, unlinkPage } from './pageLinks';
import { PROPERTY_TYPES, isTextLike, propertyTypeGlyph, propertyTypeInfo, propertyTypeLabel } from './propertyTypes';

describe('property types', () => {
  it('lists the eleven types in order with their glyphs and labels', () => {
    expect(PROPERTY_TYPES.map((t) => `${t.type} ${t.glyph} ${t.label}`)).toEqual([
      'text T Text',
      'number # Number',
      'date ○ Date',
      'checkbox ✓ Checkbox',
      'select ▾ Select',
      'multi_select ▾▾ Multi-select',
      'url ↗ URL',
      'email @ Email',
      'phone ✆ Phone',
      'formula ƒ Formula',
      'page ▤ Page',
    ]);
  });

  it('shows an unknown type as text under its own name', () => {
    expect([propertyTypeGlyph('rating'), propertyTypeLabel('rating')]).toEqual(['T', 'rating']);
    expect(propertyTypeInfo('rating').icon).toBe(propertyTypeInfo('text').icon);
    expect(['text', 'url', 'email', 'phone', 'number', 'page'].map(isTextLike)).toEqual([
      true,
      true,
      true,
      true,
      false,
      false,
    ]);
  });
});

describe('cell values', () => {
  it.each<[unknown, boolean]>([
    [undefined, true],
    [null, true],
    ['', true],
    [[], true],
    [' ', false],
    [0, false],
    [false, false],
    [['a'], false],
    [{}, false],
  ])('%j is empty: %s', (value, empty) => {
    expect(isEmptyCell(value)).toBe(empty);
  });

  it('gives options without ids their labels as ids and keeps other keys', () => {
    expect(
      normalizeOptions([
        { label: 'A', color: 'red' },
        { id: 'b', label: 'B', color: 'blue', extra: 1 },
        { id: '', label: 'C' },
        'junk',
      ]),
    ).toEqual([
      { id: 'A', label: 'A', color: 'red' },
      { id: 'b', label: 'B', color: 'blue', extra: 1 },
      { id: 'C', label: 'C', color: 'gray' },
    ]);
    expect(normalizeOptions(undefined)).toEqual([]);
  });

  it('colours chips from the palette, gray on the ink scale and for unknown colours', () => {
    expect(optionChipClass('green')).toBe('bg-green-100 text-green-700');
    expect(optionChipClass('gray')).toBe('bg-ink-100 text-ink-600');
    expect(optionChipClass('teal')).toBe('bg-ink-100 text-ink-600');
  });

  it('writes values as text', () => {
    expect([textForm(1e21), textForm(1e-7), textForm(NaN), textForm(true), textForm(['a', 2]), textForm(null)]).toEqual(
      ['1e+21', '1e-7', 'NaN', 'true', 'a, 2', ''],
    );
  });
});

describe('cell display rules', () => {
  it.each<[unknown, string]>([
    [2, '2'],
    [2.5, '2.50'],
    [1 / 3, '0.33'],
    [-0.005, '-0.01'],
    [1e21, '1e+21'],
    [NaN, 'NaN'],
    ['big', 'big'],
  ])('formula value %s shows as %s', (value, text) => {
    expect(formatFormulaValue(value)).toBe(text);
  });

  it.each<[unknown, Record<string, unknown>, string]>([
    [1234.5, { format: 'currency' }, '$1,234.50'],
    [50, { format: 'percent' }, '50%'],
    [0.5, { format: 'percent' }, '0.5%'],
    ['12', {}, '12'],
    [' 7 ', { format: 'number' }, '7'],
    [1e-7, {}, '1e-7'],
    ['n/a', { format: 'currency' }, 'n/a'],
    [3, { format: 'weird' }, '3'],
  ])('number %j with %j shows as %s', (value, config, text) => {
    expect(formatNumberCell(value, numberFormatOf(config))).toBe(text);
  });

  it.each<[string, boolean]>([
    ['https://example.com/a', true],
    ['HTTP://EXAMPLE.COM', true],
    ['javascript:alert(1)', false],
    ['data:text/html,x', false],
    ['ftp://example.com', false],
    ['example.com', false],
    [' https://example.com', false],
  ])('%s is a link: %s', (value, link) => {
    expect(isWebLink(value)).toBe(link);
  });

  describe('dates', () => {
    afterEach(() => {
      vi.unstubAllEnvs();
    });

    it.each(['America/Los_Angeles', 'Asia/Tokyo', 'UTC'])('a date alone is the same day in %s', (zone) => {
      vi.stubEnv('TZ', zone);
      expect(formatDateCell({ start: '2024-03-05' }, 'en-US')).toBe('Mar 5, 2024');
      expect(formatDateCell('2024-03-05', 'en-US')).toBe('Mar 5, 2024');
      // Not dates: shown as written, never as the day the platform rolls them over to.
      for (const text of ['2024-02-30', '2024-13-01', '2023-02-29T10:00:00Z'])
        expect(formatDateCell({ start: text }, 'en-US')).toBe(text);
      expect(formatDateCell({ start: '20240305' }, 'en-US', 'America/Los_Angeles')).toBe('Mar 5, 2024');
    });

    it('shows an instant on its local day and anything else unchanged', () => {
      expect(formatDateCell({ start: '2024-03-05T23:30:00.000Z' }, 'en-US', 'Asia/Tokyo')).toBe('Mar 6, 2024');
      expect(formatDateCell({ start: '2024-03-05T23:30:00.000Z' }, 'en-US', 'America/Los_Angeles')).toBe('Mar 5, 2024');
      expect(formatDateCell({ start: '2024-03-05' }, 'fr-FR')).toBe('5 mars 2024');
      expect(formatDateCell('next week', 'en-US')).toBe('next week');
      expect(formatDateCell({ end: '2024-03-05' }, 'en-US')).toBe('');
    });
  });

  it('matches options by id, then label, in the value order', () => {
    const config = {
      options: [
        { id: 'a', label: 'Alpha', color: 'red' },
        { label: 'Beta', color: 'blue' },
      ],
    };
    expect(chosenOptions('Alpha', config).map((o) => o.id)).toEqual(['a']);
    expect(chosenOptions('nope', config)).toEqual([]);
    expect(chosenOptions(['Beta', 'x', 'a'], config).map((o) => o.label)).toEqual(['Beta', 'Alpha']);
  });

  it('reads page cells as lists', () => {
    expect([pageIdsOf(['p1', '', 3, 'p2']), pageIdsOf('p1'), pageIdsOf(null)]).toEqual([['p1', 'p2'], ['p1'], []]);
  });
});

describe('cell editor rules', () => {
  const a = { id: 'a', label: 'A', color: 'red' };
  const b = { id: 'b', label: 'B', color: 'blue' };

  it('commits numbers and dates, null when cleared', () => {
    expect([committedNumber(''), committedNumber('  '), committedNumber('0'), committedNumber('-1.5')]).toEqual([
      null,
      null,
      0,
      -1.5,
    ]);
    expect([committedDate(''), committedDate('2024-03-05')]).toEqual([null, { start: '2024-03-05' }]);
    expect([
      dateInputValue({ start: '2024-03-05T10:00:00.000Z' }),
      dateInputValue('2024-03-05'),
      dateInputValue(null),
    ]).toEqual(['2024-03-05', '2024-03-05', '']);
  });

  it('toggles a select, clearing it when the chosen option is clicked, by id or label', () => {
    expect([toggleSelect(null, a), toggleSelect('a', a), toggleSelect('A', a), toggleSelect('b', a)]).toEqual([
      'a',
      null,
      null,
      'a',
    ]);
  });

  it('toggles a multi-select, adding at the end and never leaving an empty list', () => {
    expect(toggleMulti(['b'], a)).toEqual(['b', 'a']);
    expect(toggleMulti(['a', 'b'], a)).toEqual(['b']);
    expect(toggleMulti(['A'], a)).toBeNull();
    expect(toggleMulti(null, b)).toEqual(['b']);
  });

  // Another client's multi-select values: the editor ticks what the cell shows, so a click changes
  // only the option clicked and keeps every other entry as it was.
  it.each([
    ['a label held as a plain text', 'A', b, ['A', 'b']],
    ['an id held as a plain text, unticked', 'a', a, null],
    ['entries that name no option', ['ghost', 5, null, 'a'], b, ['ghost', 5, null, 'a', 'b']],
    ['entries that name no option, one unticked', ['ghost', 5, 'a'], a, ['ghost', 5]],
    ['a number held alone', 7, a, [7, 'a']],
  ])('toggles a multi-select holding %s', (_case, current, option, expected) => {
    expect(isChosen(current, a)).toBe(
      current === 'a' || current === 'A' || (Array.isArray(current) && current.includes('a')),
    );
    expect(toggleMulti(current, option)).toEqual(expected);
  });
});

describe('page links', () => {
  const page = (id: string, title: string, page_type: Page['page_type'] = 'document') =>
    ({ id, title, page_type }) as Page;

  it('offers unlinked document pages whose title holds the search, at most ten', () => {
    const pages = [
      page('1', 'Plan'),
      page('2', ''),
      page('3', 'DB', 'database'),
      page('4', 'planning'),
      ...Array.from({ length: 12 }, (_, i) => page(`x${i}`, `Plan ${i}`)),
    ];
    expect(pickablePages(pages, ['4'], 'PLAN').map((p) => p.id)).toEqual([
      '1',
      'x0',
      'x1',
      'x2',
      'x3',
      'x4',
      'x5',
      'x6',
      'x7',
      'x8',
    ]);
    expect(pickablePages(pages, [], 'untit').map((p) => p.id)).toEqual(['2']);
  });

  it('labels chips and the create button', () => {
    expect([createLabel(''), createLabel('Notes')]).toEqual(['Create new page', 'Create "Notes"']);
    const states = [
      { status: 'pending' },
      { status: 'error' },
      { status: 'success', page: { title: '' } },
      { status: 'success', page: { title: 'Plan' } },
    ] as const;
    expect(states.map(pickerChipText)).toEqual(['…', '?', 'Untitled', 'Plan']);
    expect(states.map(pageChipText)).toEqual(['Loading…', 'Page unavailable', 'Untitled', 'Plan']);
  });

  it('clears the cell when the last link goes', () => {
    expect([unlinkPage(['a', 'b'], 'a'), unlinkPage(['a'], 'a')]).toEqual([['b'], null]);
  });
});
