import { describe, expect, it } from 'vitest';
import type { Property } from '../../api/types';
import {
  batchLineCells,
  planMissingOptions,
  resolveCellKeys,
  resolveOptionLabels,
  resolveViewConfig,
} from './databaseRules';

const STATUS = '11111111-aaaa-4bbb-8ccc-000000000001';
const NAME = '22222222-aaaa-4bbb-8ccc-000000000002';
const AGE = '33333333-aaaa-4bbb-8ccc-000000000003';
const TAGS = '44444444-aaaa-4bbb-8ccc-000000000004';
const prop = (id: string, name: string, type: string, config: Record<string, unknown> = {}): Property => ({
  id,
  name,
  type,
  config: config as Property['config'],
  position: 0,
});
const properties = [
  prop(NAME, 'Name', 'text'),
  prop(STATUS, 'Status', 'select', { options: [{ id: 'opt-done', label: 'Done', color: 'green' }] }),
  prop(AGE, 'Age', 'number'),
  prop(TAGS, 'Tags', 'multi_select', { options: [] }),
];

describe('resolveCellKeys', () => {
  it.each([
    ['a property id', { [STATUS]: 'x' }, { [STATUS]: 'x' }, [], []],
    ['a name in another case', { ' status ': 'x' }, { [STATUS]: 'x' }, [], []],
    ['an id without dashes', { [STATUS.replace(/-/g, '')]: 'x' }, { [STATUS]: 'x' }, [], []],
    ['the start of an id', { '33333333aaaa': 5 }, { [AGE]: 5 }, [], []],
    ['a later id key over a name key', { Status: 'a', [STATUS]: 'b' }, { [STATUS]: 'b' }, [], []],
  ])('resolves %s', (_name, cells, resolved, unresolved, byType) => {
    const r = resolveCellKeys(cells, properties);
    expect(r.cells).toEqual(resolved);
    expect(r.unresolved).toEqual(unresolved);
    expect(r.byType).toEqual(byType);
  });

  it('leaves the second of two keys naming one property unresolved', () => {
    const r = resolveCellKeys({ Status: 'a', status: 'b' }, [properties[1]!]);
    expect(r).toEqual({ cells: { [STATUS]: 'a' }, unresolved: ['status'], byType: [] });
  });

  it('places an unknown key by value type only when one column fits, and reports it', () => {
    const r = resolveCellKeys({ Name: 'n', Years: 30 }, properties);
    expect(r.cells).toEqual({ [NAME]: 'n', [AGE]: 30 });
    expect(r.byType).toEqual([{ key: 'Years', propertyId: AGE, propertyName: 'Age' }]);
  });

  it('leaves an unknown text key unresolved when several columns fit', () => {
    expect(resolveCellKeys({ Comment: 'hi' }, properties).unresolved).toEqual(['Comment']);
  });

  it('never matches names shared by two properties', () => {
    const twins = [prop(NAME, 'Name', 'text'), prop(AGE, 'name', 'number')];
    expect(resolveCellKeys({ Name: true }, twins).unresolved).toEqual(['Name']);
  });
});

describe('options', () => {
  it('maps labels to option ids', () => {
    expect(resolveOptionLabels({ [STATUS]: ' done ' }, properties)).toEqual({ [STATUS]: 'opt-done' });
  });

  it('creates a missing option with the next colour, only for eligible properties', () => {
    const plan = planMissingOptions(
      { [STATUS]: 'Blocked', [TAGS]: ['a', 'b', 'a'] },
      properties,
      new Set([STATUS, TAGS]),
      (() => {
        let n = 0;
        return () => `new-${++n}`;
      })(),
    );
    expect(plan.cells).toEqual({ [STATUS]: 'new-1', [TAGS]: ['new-2', 'new-3', 'new-2'] });
    expect(plan.changed.find((c) => c.propertyId === STATUS)!.config.options).toEqual([
      { id: 'opt-done', label: 'Done', color: 'green' },
      { id: 'new-1', label: 'Blocked', color: 'blue' },
    ]);
    expect(plan.changed.find((c) => c.propertyId === TAGS)!.config.options).toEqual([
      { id: 'new-2', label: 'a', color: 'gray' },
      { id: 'new-3', label: 'b', color: 'blue' },
    ]);
    expect(planMissingOptions({ [STATUS]: 'Blocked' }, properties, new Set(), () => 'x')).toEqual({
      cells: { [STATUS]: 'Blocked' },
      changed: [],
    });
  });
});

describe('batch lines and view configs', () => {
  it('coerces batch cells by the named column type and skips empty cells', () => {
    expect(batchLineCells(['Name', 'Age', 'Extra'], ['', '30', 'x', 'beyond'], properties)).toEqual({
      Age: 30,
      Extra: 'x',
    });
  });

  it('resolves property names, operators and option labels of a filter', () => {
    const config = resolveViewConfig(
      {
        filters: [{ property: 'Status', operator: 'is', value: 'Done' }],
        kanban_property: 'status',
        sorts: [{ property_id: 'Age', direction: 'asc' }],
        visible_properties: ['Name', 'Unknown'],
      },
      properties,
    );
    expect(config).toEqual({
      filters: [{ property_id: STATUS, operator: 'equals', value: 'opt-done' }],
      kanban_property: STATUS,
      sorts: [{ property_id: AGE, direction: 'asc' }],
      visible_properties: [NAME, 'Unknown'],
    });
  });
});
