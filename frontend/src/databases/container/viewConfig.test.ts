import { describe, expect, it } from 'vitest';
import type { Database } from '../../api';
import { queryOfConfig, queryPatch, withViewConfig } from './viewConfig';

const database = {
  id: 'db',
  views: [
    {
      id: 'k',
      name: 'Board',
      type: 'kanban',
      position: 0,
      config: { kanban_property: 'status', filters: [{ property_id: 'a', operator: 'contains', value: 'x' }] },
    },
    { id: 't', name: 'Table', type: 'table', position: 1, config: {} },
  ],
} as unknown as Database;

describe('view configs', () => {
  it('patches one key of the current copy and keeps every other key', () => {
    const changed = withViewConfig(database, 'k', { property_widths: { a: 300 } })!;
    expect(changed.config).toEqual({
      kanban_property: 'status',
      filters: [{ property_id: 'a', operator: 'contains', value: 'x' }],
      property_widths: { a: 300 },
    });
    // A later change builds on the earlier one rather than on a copy taken before it.
    const again = withViewConfig(changed.database, 'k', { property_widths: { a: 300, b: 90 } })!;
    expect(again.config.kanban_property).toBe('status');
    expect(again.config.property_widths).toEqual({ a: 300, b: 90 });
    expect(again.database.views[1]).toBe(database.views[1]);
  });

  it('drops the grouping key when no grouping is chosen, and reads a query back', () => {
    const patch = queryPatch({
      filters: [],
      sorts: [{ property_id: 'a', direction: 'desc' }],
      filterOp: 'or',
      kanbanProperty: null,
    });
    const { config } = withViewConfig(database, 'k', patch)!;
    expect('kanban_property' in config).toBe(false);
    expect(queryOfConfig(config)).toEqual({
      filters: [],
      sorts: [{ property_id: 'a', direction: 'desc' }],
      filterOp: 'or',
      kanbanProperty: null,
      separators: false,
    });
  });

  it('reads absent or malformed keys as an empty query', () => {
    expect(
      queryOfConfig({ filters: 'x', sorts: [1], filter_operator: 'xor', show_vertical_separators: 'yes' }),
    ).toEqual({ filters: [], sorts: [], filterOp: 'and', kanbanProperty: null, separators: false });
  });

  it('knows no view that is gone', () => expect(withViewConfig(database, 'nope', {})).toBeNull());
});
