// The database tools against the real development service.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ServerApiClient } from '../../api/serverApiClient';
import { ownerContext } from '../testing/ownerContext';
import { saveTokens } from '../../api/tokens';
import { freePort, removeDir, startDevService, tempDir } from '../../offline/testing/nodeHarness.mjs';
import { devserviceBuilt, signUp } from '../../editor/testing/collabHarness.mjs';
import type { AssistantContext } from '../types';
import { executeTool } from './executeTool';

const built = devserviceBuilt();
if (!built) console.warn('[assistant database tool tests skipped] devservice not built (npm --prefix devservice ci)');

describe.skipIf(!built)('database tools against the development service', { timeout: 45_000 }, () => {
  let dataDir: string;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let account: Awaited<ReturnType<typeof signUp>>;
  let api: ServerApiClient;
  let ctx: AssistantContext;
  let changed: string[];
  const onChange = (e: Event) => changed.push((e as CustomEvent<{ databaseId: string }>).detail.databaseId);

  const result = async (name: string, args: Record<string, unknown>) => {
    const outcome = await executeTool(name, args, ctx);
    expect(outcome, outcome.result).toMatchObject({ success: true });
    return outcome.result.startsWith('{') ? JSON.parse(outcome.result) : outcome.result;
  };

  beforeAll(async () => {
    dataDir = tempDir('ombry-assistant-db-');
    service = await startDevService(dataDir, await freePort());
    account = await signUp(service.baseUrl, 'rows@example.com', 'Ada');
    saveTokens({ access_token: account.token, refresh_token: account.refresh, expires_in: 3600 });
    api = new ServerApiClient(service.baseUrl);
    window.addEventListener('ombry:database-changed', onChange);
  });
  afterAll(async () => {
    window.removeEventListener('ombry:database-changed', onChange);
    await service?.stop();
    removeDir(dataDir);
  });
  beforeEach(() => {
    changed = [];
    ctx = ownerContext(account.workspaceId, api);
  });

  it('builds a database with a select column, batch rows and a filtered view named by property', async () => {
    const created = await result('create_database', { title: 'Tracker' });
    const databaseId = created.database_id as string;
    // The model may name the database by its page.
    ctx.pages = [{ id: created.page_id, title: 'Tracker', pageType: 'database' }];
    const status = await result('add_database_property', {
      database_id: created.page_id,
      name: 'Status',
      type: 'select',
      options: [{ label: 'Todo' }, { label: 'Done', color: 'green' }],
    });
    await result('add_database_property', { database_id: databaseId, name: 'Points', type: 'number' });
    await result('add_database_property', { database_id: databaseId, name: 'Task', type: 'text' });
    const firstColumn = 'Task';

    const batch = await result('batch_add_database_rows', {
      database_id: databaseId,
      column_names: [firstColumn, 'Status', 'Points'],
      data: `Write spec | done | 3\nShip | Blocked | 5\nReview | todo |`,
    });
    expect(batch).toMatchObject({ total: 3, succeeded: 3, failed: 0 });

    const properties = await api.listProperties(databaseId);
    const select = properties.find((p) => p.id === status.property_id)!;
    const options = (select.config as { options: { id: string; label: string; color: string }[] }).options;
    expect(options.map((o) => o.label)).toEqual(['Todo', 'Done', 'Blocked']);
    expect(options[2]!.color).toBe('green');
    const done = options.find((o) => o.label === 'Done')!.id;
    const rows = await api.listRows(databaseId);
    expect(rows.map((r) => r.cells[status.property_id])).toEqual([
      done,
      options.find((o) => o.label === 'Blocked')!.id,
      options.find((o) => o.label === 'Todo')!.id,
    ]);
    expect(rows.map((r) => r.cells[properties.find((p) => p.name === 'Points')!.id] ?? null)).toEqual([3, 5, null]);

    const view = await result('create_database_view', {
      database_id: databaseId,
      name: 'Finished',
      type: 'table',
      config: { filters: [{ property: 'status', operator: 'is', value: 'Done' }] },
    });
    const stored = (await api.listViews(databaseId)).find((v) => v.id === view.view_id)!;
    expect(stored.config).toMatchObject({
      filters: [{ property_id: status.property_id, operator: 'equals', value: done }],
    });
    expect(
      (
        await api.listRows(databaseId, {
          filters: [{ property_id: status.property_id, operator: 'equals', value: done }],
        })
      ).length,
    ).toBe(1);
    expect(changed.length).toBeGreaterThanOrEqual(4);
    expect(new Set(changed)).toEqual(new Set([databaseId]));

    const read = await result('get_database', { page_id: created.page_id, row_limit: 500 });
    expect(read).toMatchObject({
      database_id: databaseId,
      total_row_count: 3,
      has_more_rows: false,
      showing_rows: '0-2',
    });
  });

  it('reports a key placed by value type and creates no option for it', async () => {
    const created = await result('create_database', { title: 'Typed' });
    const databaseId = created.database_id as string;
    await result('add_database_property', { database_id: databaseId, name: 'Task', type: 'text' });
    await result('add_database_property', {
      database_id: databaseId,
      name: 'Stage',
      type: 'select',
      options: [{ label: 'A' }],
    });
    await result('add_database_property', { database_id: databaseId, name: 'Done', type: 'checkbox' });
    const added = await result('add_database_row', {
      database_id: databaseId,
      cells: { Task: 'x', Finished: true, Phase: 'Brand new' },
    });
    expect(added.message).toContain('placed by their value type');
    const stage = (await api.listProperties(databaseId)).find((p) => p.name === 'Stage')!;
    expect((stage.config as { options: unknown[] }).options).toHaveLength(1);
  });

  it('embeds a database view at the end of a page, and refuses an unknown view', async () => {
    const created = await result('create_database', { title: 'Embedded' });
    const view = await result('create_database_view', {
      database_id: created.database_id,
      name: 'Board',
      type: 'table',
    });
    const page = await api.createPage(account.workspaceId, { title: 'Dashboard' });
    await result('insert_database_block', {
      page_id: page.id,
      database_id: created.database_id,
      view_id: view.view_id,
    });
    const content = (await api.getPage(page.id)).content as {
      content: { type: string; attrs?: Record<string, unknown> }[];
    };
    expect(content.content.at(-1)).toMatchObject({
      type: 'databaseBlock',
      attrs: { databaseId: created.database_id, activeViewId: view.view_id },
    });
    const unknown = await executeTool(
      'insert_database_block',
      { page_id: page.id, database_id: created.database_id, view_id: 'nope' },
      ctx,
    );
    expect(unknown.success).toBe(false);
    expect(unknown.result).toMatch(/^View nope not found in database .*Available views: .*"Board"/);
  });

  it('reports each batch row: written, written with skipped columns, or with no column matched', async () => {
    const created = await result('create_database', { title: 'Batch' });
    const databaseId = created.database_id as string;
    await result('add_database_property', { database_id: databaseId, name: 'Task', type: 'text' });
    await result('add_database_property', { database_id: databaseId, name: 'Notes', type: 'text' });
    // "Remarks" fits only the one free text column; "Extra" then fits none.
    const added = await result('batch_add_database_rows', {
      database_id: databaseId,
      column_names: ['Task', 'Remarks', 'Extra'],
      data: 'one | r | e\ntwo',
    });
    const [first, second] = added.rows as { row_id: string }[];
    expect(added.rows).toEqual([
      {
        index: 0,
        row_id: first!.row_id,
        success: true,
        error: 'Partial: skipped columns ["Extra","Remarks (placed in Notes by value type)"]',
      },
      { index: 1, row_id: second!.row_id, success: true },
    ]);
    const unmatchedAdd = await executeTool(
      'batch_add_database_rows',
      { database_id: databaseId, column_names: ['Nope'], data: 'x' },
      ctx,
    );
    expect(unmatchedAdd.success).toBe(false);
    expect(JSON.parse(unmatchedAdd.result).rows).toEqual([
      { index: 0, success: false, error: 'No column names matched. Valid names: ["Task","Notes"]' },
    ]);

    const updated = await result('batch_update_database_rows', {
      database_id: databaseId,
      row_ids: [first!.row_id, second!.row_id, ''],
      column_names: ['Task', 'Notes', 'Nope'],
      // The second line's only value stands past the last column.
      data: 'uno | n | x\n | | | past\ndos | m | y',
    });
    expect(updated.rows).toEqual([
      { index: 0, row_id: first!.row_id, success: true, error: 'Partial: skipped columns ["Nope"]' },
      { index: 1, row_id: second!.row_id, success: false, error: 'No cell values provided' },
      { index: 2, row_id: '', success: false, error: 'Empty row_id' },
    ]);
    const unmatchedUpdate = await executeTool(
      'batch_update_database_rows',
      { database_id: databaseId, row_ids: [second!.row_id], column_names: ['Nope'], data: 'x' },
      ctx,
    );
    expect(JSON.parse(unmatchedUpdate.result).rows).toEqual([
      {
        index: 0,
        row_id: second!.row_id,
        success: false,
        error: 'No column names matched. Valid names: ["Task","Notes"]',
      },
    ]);
    expect((await api.listRows(databaseId)).map((r) => r.id)).toEqual([first!.row_id, second!.row_id]);
  });

  it('fails a batch update whose ids and lines differ before writing anything', async () => {
    const outcome = await executeTool(
      'batch_update_database_rows',
      { database_id: 'x', row_ids: ['a', 'b', 'c'], column_names: ['Name'], data: 'one\ntwo' },
      ctx,
    );
    expect(outcome).toEqual({
      success: false,
      result: 'Mismatch: row_ids has 3 entries but data has 2 rows. They must be the same length.',
    });
  });
});
