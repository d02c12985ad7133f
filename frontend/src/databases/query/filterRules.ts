// The filter operators offered per property type, and the records the filter and sort panels edit.
import type { RowFilter, RowSort } from '../../api';

export interface OperatorChoice {
  operator: string;
  label: string;
}

const op = (operator: string, label: string): OperatorChoice => ({ operator, label });

const NUMBER = [
  op('equals', '='),
  op('not_equals', '≠'),
  op('greater_than', '>'),
  op('less_than', '<'),
  op('is_empty', 'is empty'),
  op('is_not_empty', 'is not empty'),
];
const DATE = [
  op('equals', 'is on'),
  op('not_equals', 'is not on'),
  op('greater_than', 'is after'),
  op('less_than', 'is before'),
  op('is_empty', 'is empty'),
  op('is_not_empty', 'is not empty'),
];
const CHECKBOX = [op('is_checked', 'is checked'), op('is_not_checked', 'is not checked')];
const SELECT = [
  op('equals', 'is'),
  op('not_equals', 'is not'),
  op('is_empty', 'is empty'),
  op('is_not_empty', 'is not empty'),
];
const TEXT = [
  op('contains', 'contains'),
  op('not_contains', 'does not contain'),
  op('equals', 'is exactly'),
  op('not_equals', 'is not'),
  op('starts_with', 'starts with'),
  op('ends_with', 'ends with'),
  op('is_empty', 'is empty'),
  op('is_not_empty', 'is not empty'),
];

export function operatorsFor(property: { type: string }): OperatorChoice[] {
  switch (property.type) {
    case 'number':
      return NUMBER;
    case 'date':
      return DATE;
    case 'checkbox':
      return CHECKBOX;
    case 'select':
    case 'multi_select':
      return SELECT;
    default:
      return TEXT;
  }
}

export function defaultOperatorFor(property: { type: string }): string {
  return operatorsFor(property)[0]!.operator;
}

const VALUE_FREE: ReadonlySet<string> = new Set(['is_empty', 'is_not_empty', 'is_checked', 'is_not_checked']);

export function operatorNeedsValue(operator: string): boolean {
  return !VALUE_FREE.has(operator);
}

export function newFilter(properties: readonly { id: string; type: string }[]): RowFilter | null {
  const first = properties[0];
  return first ? { property_id: first.id, operator: defaultOperatorFor(first), value: '' } : null;
}

/** A sort on the first property no sort uses yet, else on the first property. */
export function newSort(properties: readonly { id: string }[], sorts: readonly RowSort[]): RowSort | null {
  const used = new Set(sorts.map((s) => s.property_id));
  const property = properties.find((p) => !used.has(p.id)) ?? properties[0];
  return property ? { property_id: property.id, direction: 'asc' } : null;
}

/** The value a number field gives: a number, or the empty text when cleared. */
export function numberFilterValue(text: string): number | '' {
  if (text.trim() === '') return '';
  const n = Number(text);
  return Number.isFinite(n) ? n : '';
}

/** A filter whose property changes takes that property's default operator and no value. */
export function withProperty(_filter: RowFilter, property: { id: string; type: string }): RowFilter {
  return { property_id: property.id, operator: defaultOperatorFor(property), value: '' };
}

export function withOperator(filter: RowFilter, operator: string): RowFilter {
  return { ...filter, operator, value: '' };
}
