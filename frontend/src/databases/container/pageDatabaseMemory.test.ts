import { describe, expect, it, vi } from 'vitest';
import type { Database, Row, View } from '../../api';
import { AHEAD_MS, createPageDatabaseMemory, earlyRowsFor, rowQueryOfView, type PageReads } from './pageDatabaseMemory';

const view = (id: string, config: View['config'] = {}) => ({ id, config }) as unknown as View;
const filtered = { filters: [{ property_id: 'qty', operator: 'greater_than', value: 3 }], filter_operator: 'or' };
const database = (id: string, pageId: string, views: View[] = [view('v1')]) =>
  ({ id, page_id: pageId, title: id, properties: [], views }) as unknown as Database;
const rows = [{ id: 'r1' }] as unknown as Row[];

function setup() {
  let clock = 0;
  const order: string[] = [];
  const reads: PageReads = {
    database: vi.fn(async (pageId: string) => {
      order.push(`database ${pageId}`);
      return database('db', pageId);
    }),
    rows: vi.fn(async (databaseId: string) => {
      order.push(`rows ${databaseId}`);
      return rows;
    }),
  };
  const memory = createPageDatabaseMemory(() => clock, 2);
  return { memory, reads, order, advance: (ms: number) => (clock += ms) };
}

describe('page database memory', () => {
  it('reads only the database of a page not seen yet, and nothing ahead for it', async () => {
    const { memory, reads, order } = setup();
    memory.readAhead('p1', null, reads);
    expect(order).toEqual([]);
    const open = memory.open('p1', null, reads);
    expect(open.early).toBeNull();
    await expect(open.database).resolves.toMatchObject({ id: 'db', page_id: 'p1' });
    expect(order).toEqual(['database p1']);
  });

  it.each([
    ['the first view', null, { filters: [], sorts: [], filterOp: 'and' }],
    ['the view asked for', 'v2', rowQueryOfView(view('v2', filtered))],
  ])('starts the rows of a page seen before with the database, for %s', async (_, viewId, query) => {
    const { memory, reads, order } = setup();
    memory.remember(database('db', 'p1', [view('v1'), view('v2', filtered)]));
    const open = memory.open('p1', viewId, reads);
    expect(order).toEqual(['database p1', 'rows db']);
    expect(open.early?.query).toEqual(query);
    expect(reads.rows).toHaveBeenCalledWith('db', query);
    await expect(open.early?.rows).resolves.toBe(rows);
  });

  it('hands reads started ahead to the next open of that page only, and only while fresh', () => {
    const { memory, reads, advance } = setup();
    memory.remember(database('db', 'p1'));
    memory.remember(database('db2', 'p2'));

    memory.readAhead('p1', null, reads);
    memory.open('p1', null, reads);
    expect(reads.database).toHaveBeenCalledTimes(1);
    // Taken once: the next open reads again.
    memory.open('p1', null, reads);
    expect(reads.database).toHaveBeenCalledTimes(2);

    memory.readAhead('p1', null, reads);
    memory.open('p2', null, reads);
    expect(vi.mocked(reads.database).mock.calls.slice(2)).toEqual([['p1'], ['p2']]);

    memory.readAhead('p1', null, reads);
    advance(AHEAD_MS);
    memory.open('p1', null, reads);
    expect(reads.database).toHaveBeenCalledTimes(6);
  });

  it('forgets the least recently seen page beyond its capacity', () => {
    const { memory, reads } = setup();
    memory.remember(database('d1', 'p1'));
    memory.remember(database('d2', 'p2'));
    memory.remember(database('d1', 'p1'));
    memory.remember(database('d3', 'p3'));
    expect(memory.open('p2', null, reads).early).toBeNull();
    expect(memory.open('p1', null, reads).early?.databaseId).toBe('d1');
    expect(memory.open('p3', null, reads).early?.databaseId).toBe('d3');
  });

  // Vitest fails the run on an unhandled rejection: the unused failure must not be one.
  it('leaves a failed early read to whoever uses it', async () => {
    const { memory } = setup();
    memory.remember(database('db', 'p1'));
    const failing: PageReads = {
      database: () => Promise.reject(new Error('away')),
      rows: () => Promise.reject(new Error('away')),
    };
    const open = memory.open('p1', null, failing);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await expect(open.early?.rows).rejects.toThrow('away');
    await expect(open.database).rejects.toThrow('away');
  });
});

describe('early rows for a fresh database', () => {
  const early = { databaseId: 'db', query: rowQueryOfView(view('v', filtered)), rows: Promise.resolve(rows) };
  it.each([
    ['the same database and query', database('db', 'p1'), rowQueryOfView(view('v', filtered)), true],
    ['another database', database('other', 'p1'), rowQueryOfView(view('v', filtered)), false],
    ['a query changed since', database('db', 'p1'), rowQueryOfView(view('v')), false],
  ])('%s', (_, fresh, query, used) => {
    expect(earlyRowsFor(early, fresh, query)).toBe(used ? early.rows : null);
  });

  it('is nothing without an early read', () => {
    expect(earlyRowsFor(null, database('db', 'p1'), rowQueryOfView(view('v')))).toBeNull();
  });
});
