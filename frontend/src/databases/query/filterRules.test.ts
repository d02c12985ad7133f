import { describe, expect, it } from 'vitest';
import { clampBlockHeight } from '../container/blockRules';
import {
  defaultOperatorFor,
  newFilter,
  newSort,
  numberFilterValue,
  operatorNeedsValue,
  operatorsFor,
  withOperator,
  withProperty,
} from './filterRules';
import { moveOption } from '../properties/usePropertyEditor';

describe('filter operators by type', () => {
  it.each([
    ['number', 'equals', ['equals', 'not_equals', 'greater_than', 'less_than', 'is_empty', 'is_not_empty']],
    ['date', 'equals', ['equals', 'not_equals', 'greater_than', 'less_than', 'is_empty', 'is_not_empty']],
    ['checkbox', 'is_checked', ['is_checked', 'is_not_checked']],
    ['multi_select', 'equals', ['equals', 'not_equals', 'is_empty', 'is_not_empty']],
    [
      'formula',
      'contains',
      ['contains', 'not_contains', 'equals', 'not_equals', 'starts_with', 'ends_with', 'is_empty', 'is_not_empty'],
    ],
  ])('%s defaults to %s', (type, def, ops) => {
    expect(defaultOperatorFor({ type })).toBe(def);
    expect(operatorsFor({ type }).map((o) => o.operator)).toEqual(ops);
  });

  it('labels the same operator by type', () => {
    expect(operatorsFor({ type: 'date' })[2]!.label).toBe('is after');
    expect(operatorsFor({ type: 'number' })[2]!.label).toBe('>');
  });

  it('knows which operators take a value', () => {
    expect(['is_empty', 'is_not_empty', 'is_checked', 'is_not_checked'].map(operatorNeedsValue)).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect(operatorNeedsValue('contains')).toBe(true);
  });
});

describe('editing filters and sorts', () => {
  const properties = [
    { id: 'done', type: 'checkbox' },
    { id: 'qty', type: 'number' },
  ];

  it('a new filter takes the first property and its default operator, without value', () => {
    expect(newFilter(properties)).toEqual({ property_id: 'done', operator: 'is_checked', value: '' });
    expect(newFilter([])).toBeNull();
  });

  it('changing the property or the operator resets what depends on it', () => {
    const f = { property_id: 'done', operator: 'is_checked', value: 'x' };
    expect(withProperty(f, properties[1]!)).toEqual({ property_id: 'qty', operator: 'equals', value: '' });
    expect(withOperator({ ...f, operator: 'equals', value: 3 }, 'less_than').value).toBe('');
  });

  it('a cleared number field keeps the empty text, not 0', () => {
    expect(numberFilterValue('')).toBe('');
    expect(numberFilterValue('0')).toBe(0);
    expect(numberFilterValue('2.5')).toBe(2.5);
  });

  it('a new sort takes the first unsorted property, else the first again', () => {
    expect(newSort(properties, [{ property_id: 'done', direction: 'asc' }])).toEqual({
      property_id: 'qty',
      direction: 'asc',
    });
    expect(
      newSort(properties, [
        { property_id: 'done', direction: 'asc' },
        { property_id: 'qty', direction: 'desc' },
      ]),
    ).toEqual({ property_id: 'done', direction: 'asc' });
  });
});

describe('option order and block heights', () => {
  it.each([
    ['first onto the third row puts it second', 0, 2, ['b', 'a', 'c']],
    ['dropped below the last row goes last', 0, 3, ['b', 'c', 'a']],
    ['last onto the first row goes first', 2, 0, ['c', 'a', 'b']],
  ])('%s', (_name, from, drop, expected) => expect(moveOption(['a', 'b', 'c'], from, drop)).toEqual(expected));

  it.each([
    [50, 120],
    [2000, 1200],
    [640, 640],
  ])('a block resized to %d px holds %d', (h, expected) => expect(clampBlockHeight(h)).toBe(expected));
});
