import { describe, expect, it } from 'vitest';
import { databaseRecord } from '../../api/testing/records';
import type { Database, JsonObject, Property, Row } from '../../api';
import { CREATE, initialColumns, runCsvImport, type ImportClient } from './csvImport';

const prop = (id: string, name: string, type = 'text', config: JsonObject = {}): Property => ({
  id,
  name,
  type,
  config,
  position: 0,
});

/** A client that records its calls in order; `failAt` makes that call (1-based) fail. */
function fakeClient(options: { serviceRows?: number; failAt?: number } = {}) {
  const calls: string[] = [];
  let n = 0;
  const step = (name: string) => {
    calls.push(name);
    if (++n === options.failAt) throw new Error('Disk full');
  };
  const client: ImportClient = {
    async createProperty(_db, params) {
      step(`property ${params.name} ${params.type}`);
      return prop(`new-${params.name}`, params.name!, params.type, params.config);
    },
    async createRow(_db, cells) {
      step(`row ${JSON.stringify(cells)}`);
      return {
        id: `r${n}`,
        database_id: 'db',
        cells: cells ?? {},
        position: n,
        created_by: '',
        created_at: '',
        updated_at: '',
      } as Row;
    },
    async deleteProperty(_db, id) {
      step(`delete ${id}`);
    },
    async listRows() {
      calls.push('count');
      return Array.from({ length: options.serviceRows ?? 0 }) as Row[];
    },
  };
  return { client, calls };
}

const run = (
  client: ImportClient,
  db: Database,
  headers: string[],
  rows: string[][],
  initialRowCount = 0,
  extra = {},
) => {
  const changes: Database[] = [];
  const columns = initialColumns(
    headers,
    db.properties,
    headers.map(() => 'text'),
  );
  return {
    changes,
    result: runCsvImport({
      client,
      database: db,
      columns,
      rows,
      separator: 'dot',
      initialRowCount,
      onDatabaseChange: (d) => changes.push(d),
      ...extra,
    }),
  };
};

describe('runCsvImport', () => {
  it('creates the properties first, then the rows in file order, then removes an unmapped default column', async () => {
    const { client, calls } = fakeClient();
    const { result, changes } = run(
      client,
      databaseRecord([prop('p0', 'Name')]),
      ['Title', 'Qty'],
      [
        ['a', '1'],
        ['b', ''],
      ],
    );
    const outcome = await result;
    expect(calls).toEqual([
      'count',
      'property Title text',
      'property Qty text',
      'row {"new-Title":"a","new-Qty":"1"}',
      'row {"new-Title":"b"}',
      'delete p0',
    ]);
    expect(outcome).toMatchObject({ removed: 1, stopped: false });
    expect(changes.at(-1)!.properties.map((p) => p.id)).toEqual(['new-Title', 'new-Qty']);
  });

  it('keeps the default column when the service holds rows that the view filtered out', async () => {
    const { client, calls } = fakeClient({ serviceRows: 2 });
    const outcome = await run(client, databaseRecord([prop('p0', 'Name')]), ['Title'], [['a']]).result;
    expect(calls.filter((c) => c.startsWith('delete'))).toEqual([]);
    expect(outcome.removed).toBe(0);
  });

  it('sends nothing for a file of headers alone', async () => {
    const { client, calls } = fakeClient();
    await run(client, databaseRecord([]), ['A', 'B'], []).result;
    expect(calls).toEqual([]);
  });

  it('ends at a failed row with what was created kept, and the created columns shown', async () => {
    const { client, calls } = fakeClient({ failAt: 3 });
    const { result, changes } = run(client, databaseRecord([]), ['A'], [['1'], ['2'], ['3']]);
    await expect(result).rejects.toThrow('Disk full');
    expect(calls).toEqual(['property A text', 'row {"new-A":"1"}', 'row {"new-A":"2"}']);
    expect(changes.at(-1)!.properties.map((p) => p.id)).toEqual(['new-A']);
  });

  it('stops between rows when asked and reports progress after each', async () => {
    const { client } = fakeClient();
    const progress: number[] = [];
    const outcome = await run(client, databaseRecord([prop('x', 'A')]), ['A'], [['1'], ['2'], ['3']], 1, {
      onProgress: (done: number) => progress.push(done),
      shouldStop: () => progress.length === 2,
    }).result;
    expect(progress).toEqual([1, 2]);
    expect(outcome).toMatchObject({ stopped: true, removed: 0 });
    expect(outcome.rows).toHaveLength(2);
  });

  it('reports values that could not be converted', async () => {
    const { client } = fakeClient();
    const db = databaseRecord([
      prop('q', 'Qty', 'number'),
      prop('s', 'Status', 'select', { options: [{ id: 'o', label: 'Open', color: 'red' }] }),
    ]);
    const outcome = await run(
      client,
      db,
      ['Qty', 'Status'],
      [
        ['12', 'open'],
        ['lots', 'Shut'],
      ],
      2,
    ).result;
    expect(outcome.lost).toEqual([
      { column: 'Qty', text: 'lots' },
      { column: 'Status', text: 'Shut' },
    ]);
  });
});

describe('initialColumns', () => {
  it('maps the first of equal headers to the existing property and creates the others under their own names', () => {
    const columns = initialColumns(
      ['Name', 'name', 'Name', 'Tag'],
      [prop('p', 'NAME')],
      ['text', 'text', 'text', 'select'],
    );
    expect(columns.map((c) => [c.mapping, c.name, c.type])).toEqual([
      ['p', 'Name', 'text'],
      [CREATE, 'name (2)', 'text'],
      [CREATE, 'Name (3)', 'text'],
      [CREATE, 'Tag', 'select'],
    ]);
  });
});
