// The database tools: read, build and change databases, properties, rows and views by name.
// Every change ends with the window event that makes open database views reload.
import type { JSONContent } from '@tiptap/core';
import type { JsonObject, Property } from '../../api/types';
import { sendWindowEvent, WINDOW_EVENTS } from '../../app/windowEvents';
import { resolveFormulaNames } from '../../databases/formula/formula';
import type { AssistantApi } from '../assistantApi';
import { cleanCellKeys, parseBatchData } from '../contentFormat';
import type { AssistantContext, ToolOutcome } from '../types';
import {
  batchLineCells,
  optionsOf,
  planMissingOptions,
  resolveCellKeys,
  resolveOptionLabels,
  resolveViewConfig,
  type Cells,
  type ResolvedCells,
} from './databaseRules';
import type { ToolExecutor } from './executors';
import { appendToPage } from './pageWrite';
import { compact, fail, indented, isNumber, isPresent, ok, text, type ToolArgs } from './toolRules';

type Run = (args: ToolArgs, ctx: AssistantContext, api: AssistantApi) => Promise<ToolOutcome>;
const tool = (run: Run, check?: string[]): ToolExecutor => ({ run, check });

const notifyDatabaseChanged = (databaseId: string) => sendWindowEvent(WINDOW_EVENTS.databaseChanged, { databaseId });
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const errorText = (error: unknown) => (error instanceof Error && error.message ? error.message : 'Unknown error');
const names = (properties: readonly Property[]) => properties.map((p) => p.name);

/** A database page's id stands for its database. */
async function resolveDatabaseId(id: string, ctx: AssistantContext, api: AssistantApi): Promise<string> {
  const page = ctx.pages.find((p) => p.id === id);
  if (page?.pageType === 'database') return (await api.getDatabaseByPage(id)).id;
  return id;
}

const byTypeNote = (r: ResolvedCells) =>
  r.byType.length === 0
    ? ''
    : `. NOTE: ${r.byType.length} cell key(s) matched no column by name and were placed by their value type: ${JSON.stringify(r.byType.map((m) => `${m.key} -> ${m.propertyName}`))}. Check these and correct them with update_database_row if they landed in the wrong column`;

/** Cells ready to write: keys resolved, labels mapped, missing options created (the property first). */
async function prepareCells(
  raw: Cells,
  properties: Property[],
  databaseId: string,
  api: AssistantApi,
): Promise<ResolvedCells> {
  const resolved = resolveCellKeys(cleanCellKeys(raw), properties);
  const labelled = resolveOptionLabels(resolved.cells, properties);
  const typed = new Set(resolved.byType.map((m) => m.propertyId));
  const eligible = new Set(Object.keys(labelled).filter((id) => !typed.has(id)));
  const plan = planMissingOptions(labelled, properties, eligible, () => crypto.randomUUID());
  for (const change of plan.changed) {
    await api.updateProperty(databaseId, change.propertyId, { config: change.config });
    // Later lines of a batch see the options made for earlier ones.
    const index = properties.findIndex((p) => p.id === change.propertyId);
    if (index >= 0) properties[index] = { ...properties[index]!, config: change.config };
  }
  return { ...resolved, cells: plan.cells };
}

const firstName = (properties: readonly { name: string }[]) => properties[0]?.name ?? 'Name';

function noneMatched(unresolved: string[], properties: readonly Property[]): ToolOutcome {
  return fail(
    `None of the provided cell keys could be matched to database properties. The unrecognised keys were: ${JSON.stringify(unresolved)}. Valid property names are: ${JSON.stringify(names(properties))}. Please retry using property names as cell keys (e.g. {"${firstName(properties)}": "value"}).`,
  );
}

const MISSING_COLUMNS = 'Missing required parameter: column_names (must be a non-empty array of property names)';
const MISSING_DATA = 'Missing required parameter: data (must be a non-empty pipe-delimited string)';
const MISSING_ROW_IDS = 'Missing required parameter: row_ids (must be a non-empty array of row IDs)';

function batchInput(args: ToolArgs, noRowsText: string): { columns: string[]; lines: string[][] } | ToolOutcome {
  const columns = args.column_names;
  if (!Array.isArray(columns) || columns.length === 0) return fail(MISSING_COLUMNS);
  if (typeof args.data !== 'string' || args.data.trim() === '') return fail(MISSING_DATA);
  const lines = parseBatchData(args.data);
  if (lines.length === 0) return fail(noRowsText);
  return { columns: columns.map((c) => text(c)), lines };
}

const failureNote = (failed: number) => (failed > 0 ? ` ${failed} failed, check per-row errors.` : '');

/** A batch tool's answer: each row's outcome and their counts; open views reload when any row changed. */
function batchOutcome(
  databaseId: string,
  rows: Record<string, unknown>[],
  summary: (succeeded: number, total: number) => string,
  properties?: readonly Property[],
): ToolOutcome {
  const succeeded = rows.filter((r) => r.success).length;
  const failed = rows.length - succeeded;
  if (succeeded > 0) notifyDatabaseChanged(databaseId);
  const result = compact({
    database_id: databaseId,
    total: rows.length,
    succeeded,
    failed,
    rows,
    valid_property_names: properties ? names(properties) : undefined,
    message: `${summary(succeeded, rows.length)}${failureNote(failed)}`,
  });
  return succeeded > 0 ? ok(result) : fail(result);
}

/** A batch row none of whose columns named a property (the add tool's rows have no id yet). */
const unmatchedRow = (index: number, rowId: string | undefined, properties: readonly Property[]) => ({
  index,
  ...(rowId === undefined ? {} : { row_id: rowId }),
  success: false,
  error: `No column names matched. Valid names: ${JSON.stringify(names(properties))}`,
});

/** A written batch row, with the columns that were skipped or placed by value type. */
function writtenRow(index: number, rowId: string, prepared: ResolvedCells): Record<string, unknown> {
  const skipped = [
    ...prepared.unresolved,
    ...prepared.byType.map((m) => `${m.key} (placed in ${m.propertyName} by value type)`),
  ];
  return {
    index,
    row_id: rowId,
    success: true,
    ...(skipped.length > 0 ? { error: `Partial: skipped columns ${JSON.stringify(skipped)}` } : {}),
  };
}

function viewConfigOf(value: unknown): Record<string, unknown> {
  return isObject(value) ? value : {};
}

export const DATABASE_TOOL_EXECUTORS: Record<string, ToolExecutor> = {
  get_database: tool(
    async (args, _ctx, api) => {
      const pageId = text(args.page_id);
      const database = await api.getDatabaseByPage(pageId);
      const rows = await api.listRows(database.id);
      const offset = isNumber(args.row_offset) ? Math.max(0, Math.floor(args.row_offset)) : 0;
      const limit = isNumber(args.row_limit) ? Math.min(200, Math.max(1, Math.floor(args.row_limit))) : 50;
      const window = rows.slice(offset, offset + limit);
      const properties = database.properties ?? [];
      const propertyName = new Map(properties.map((p) => [p.id, p.name]));
      const shownRows = window.map((row) => {
        const cells: Record<string, { property_name: string; value: unknown }> = {};
        for (const p of properties) cells[p.id] = { property_name: p.name, value: row.cells?.[p.id] ?? null };
        for (const [key, value] of Object.entries(row.cells ?? {}))
          if (!propertyName.has(key)) cells[key] = { property_name: key, value };
        return { row_id: row.id, cells };
      });
      const shown = window.length;
      const more = offset + shown < rows.length;
      const message =
        `Database "${database.title}" (database_id: ${database.id}). Has ${properties.length} properties and ${rows.length} total rows (showing ${shown} from offset ${offset}). When calling add_database_row or update_database_row, use property NAMES as cell keys (e.g. {"${firstName(properties)}": "value"}). The system resolves names to IDs automatically.` +
        (more ? ` Use row_offset=${offset + shown} to see more rows.` : '');
      return ok(
        indented({
          database_id: database.id,
          page_id: database.page_id,
          title: database.title,
          properties: properties.map((p) => {
            const entry: Record<string, unknown> = { id: p.id, name: p.name, type: p.type };
            const formula = (p.config as { formula?: unknown } | undefined)?.formula;
            if (p.type === 'formula' && typeof formula === 'string' && formula !== '') entry.formula = formula;
            if (
              (p.type === 'select' || p.type === 'multi_select') &&
              Array.isArray((p.config as { options?: unknown } | undefined)?.options)
            )
              entry.options = optionsOf(p).map((o) => ({ id: o.id, label: o.label, color: o.color }));
            return entry;
          }),
          views: (database.views ?? []).map((v) => ({ id: v.id, name: v.name, type: v.type })),
          rows: shownRows,
          total_row_count: rows.length,
          showing_rows: `${offset}-${offset + shown - 1}`,
          has_more_rows: more,
          message,
        }),
      );
    },
    ['page_id'],
  ),

  create_database: tool(async (args, ctx, api) => {
    const title = text(args.title) || 'Untitled Database';
    const database = await api.createDatabase(
      ctx.workspaceId,
      title,
      isPresent(args.parent_id) ? text(args.parent_id) : undefined,
    );
    const properties = database.properties ?? [];
    return ok(
      compact({
        database_id: database.id,
        page_id: database.page_id,
        title: database.title,
        properties: properties.map((p) => ({ id: p.id, name: p.name, type: p.type })),
        message: `Created database "${database.title}" (database_id: ${database.id}, page_id: ${database.page_id}). To add rows, use add_database_row with property names as cell keys, e.g.: {"${firstName(properties)}": "value"}`,
      }),
    );
  }, []),

  add_database_property: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const name = text(args.name);
      const type = text(args.type);
      const config: Record<string, unknown> = isObject(args.config) ? { ...args.config } : {};
      if (type === 'select' || type === 'multi_select') {
        const given = Array.isArray(args.options) && args.options.length > 0 ? args.options : config.options;
        if (Array.isArray(given))
          config.options = given
            .filter(isObject)
            .map((o) => ({ ...o, id: typeof o.id === 'string' && o.id !== '' ? o.id : crypto.randomUUID() }));
      }
      if (type === 'formula' && typeof config.formula === 'string')
        config.formula = resolveFormulaNames(config.formula, await api.listProperties(databaseId));
      const property = await api.createProperty(databaseId, { name, type, config: config as JsonObject });
      notifyDatabaseChanged(databaseId);
      return ok(
        compact({
          property_id: property.id,
          name: property.name,
          type: property.type,
          database_id: databaseId,
          message: `Added property "${property.name}" (type: ${property.type}, id: ${property.id}) to database ${databaseId}`,
        }),
      );
    },
    ['database_id', 'name', 'type'],
  ),

  add_database_row: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const raw = isObject(args.cells) ? args.cells : {};
      const properties = await api.listProperties(databaseId);
      const prepared = await prepareCells(raw, properties, databaseId, api);
      if (Object.keys(raw).length > 0 && Object.keys(prepared.cells).length === 0)
        return noneMatched(prepared.unresolved, properties);
      const row = await api.createRow(databaseId, prepared.cells as JsonObject);
      notifyDatabaseChanged(databaseId);
      const warning =
        prepared.unresolved.length > 0
          ? `. WARNING: ${prepared.unresolved.length} cell key(s) could not be resolved and were skipped: ${JSON.stringify(prepared.unresolved)}. Valid property names are: ${JSON.stringify(names(properties))}. Use update_database_row with row_id "${row.id}" and correct property names to fill in the missing values.`
          : '';
      return ok(
        compact({
          row_id: row.id,
          database_id: databaseId,
          message: `Added row (id: ${row.id}) to database ${databaseId}${byTypeNote(prepared)}${warning}`,
        }),
      );
    },
    ['database_id'],
  ),

  update_database_row: tool(
    async (args, ctx, api) => {
      const raw = isObject(args.cells) ? cleanCellKeys(args.cells) : {};
      if (Object.keys(raw).filter((k) => k !== '').length === 0)
        return fail('Missing required parameter: cells (must contain at least one cell to update)');
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const rowId = text(args.row_id);
      const properties = await api.listProperties(databaseId);
      const prepared = await prepareCells(raw, properties, databaseId, api);
      if (Object.keys(prepared.cells).length === 0) return noneMatched(prepared.unresolved, properties);
      await api.updateRow(databaseId, rowId, prepared.cells as JsonObject);
      notifyDatabaseChanged(databaseId);
      const warning =
        prepared.unresolved.length > 0
          ? `. WARNING: ${prepared.unresolved.length} cell key(s) could not be resolved and were skipped: ${JSON.stringify(prepared.unresolved)}. Valid property names are: ${JSON.stringify(names(properties))}. Call update_database_row again with the correct property names to fill in the missing values.`
          : '';
      return ok(
        compact({
          row_id: rowId,
          database_id: databaseId,
          message: `Updated row (id: ${rowId}) in database ${databaseId}${byTypeNote(prepared)}${warning}`,
        }),
      );
    },
    ['database_id', 'row_id', 'cells'],
  ),

  batch_add_database_rows: tool(
    async (args, ctx, api) => {
      const input = batchInput(
        args,
        'No valid rows found in data string. Use pipe (|) to separate columns and newlines to separate rows.',
      );
      if ('success' in input) return input;
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const properties = await api.listProperties(databaseId);
      const rows: Record<string, unknown>[] = [];
      for (const [index, line] of input.lines.entries()) {
        try {
          const raw = batchLineCells(input.columns, line, properties);
          const prepared = await prepareCells(raw, properties, databaseId, api);
          if (Object.keys(raw).length > 0 && Object.keys(prepared.cells).length === 0) {
            rows.push(unmatchedRow(index, undefined, properties));
            continue;
          }
          const row = await api.createRow(databaseId, prepared.cells as JsonObject);
          rows.push(writtenRow(index, row.id, prepared));
        } catch (error) {
          rows.push({ index, success: false, error: errorText(error) });
        }
      }
      return batchOutcome(
        databaseId,
        rows,
        (n, total) => `Added ${n}/${total} rows to database ${databaseId}.`,
        properties,
      );
    },
    ['database_id'],
  ),

  batch_update_database_rows: tool(
    async (args, ctx, api) => {
      const rowIds = args.row_ids;
      if (!Array.isArray(rowIds) || rowIds.length === 0) return fail(MISSING_ROW_IDS);
      const input = batchInput(args, 'No valid rows found in data string.');
      if ('success' in input) return input;
      if (rowIds.length !== input.lines.length)
        return fail(
          `Mismatch: row_ids has ${rowIds.length} entries but data has ${input.lines.length} rows. They must be the same length.`,
        );
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const properties = await api.listProperties(databaseId);
      const rows: Record<string, unknown>[] = [];
      for (const [index, line] of input.lines.entries()) {
        const rowId = text(rowIds[index]);
        if (rowId === '') {
          rows.push({ index, row_id: '', success: false, error: 'Empty row_id' });
          continue;
        }
        try {
          const raw = batchLineCells(input.columns, line, properties);
          if (Object.keys(raw).length === 0) {
            rows.push({ index, row_id: rowId, success: false, error: 'No cell values provided' });
            continue;
          }
          const prepared = await prepareCells(raw, properties, databaseId, api);
          if (Object.keys(prepared.cells).length === 0) {
            rows.push(unmatchedRow(index, rowId, properties));
            continue;
          }
          await api.updateRow(databaseId, rowId, prepared.cells as JsonObject);
          rows.push(writtenRow(index, rowId, prepared));
        } catch (error) {
          rows.push({ index, row_id: rowId, success: false, error: errorText(error) });
        }
      }
      return batchOutcome(
        databaseId,
        rows,
        (n, total) => `Updated ${n}/${total} rows in database ${databaseId}.`,
        properties,
      );
    },
    ['database_id'],
  ),

  delete_database_row: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const rowId = text(args.row_id);
      await api.deleteRow(databaseId, rowId);
      notifyDatabaseChanged(databaseId);
      return ok(
        compact({
          row_id: rowId,
          database_id: databaseId,
          message: `Deleted row ${rowId} from database ${databaseId}`,
        }),
      );
    },
    ['database_id', 'row_id'],
  ),

  batch_delete_database_rows: tool(
    async (args, ctx, api) => {
      const rowIds = args.row_ids;
      if (!Array.isArray(rowIds) || rowIds.length === 0) return fail(MISSING_ROW_IDS);
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const rows: Record<string, unknown>[] = [];
      for (const id of rowIds) {
        const rowId = text(id);
        if (rowId === '') {
          rows.push({ row_id: '', success: false, error: 'Empty row_id' });
          continue;
        }
        try {
          await api.deleteRow(databaseId, rowId);
          rows.push({ row_id: rowId, success: true });
        } catch (error) {
          rows.push({ row_id: rowId, success: false, error: errorText(error) });
        }
      }
      return batchOutcome(databaseId, rows, (n, total) => `Deleted ${n}/${total} rows from database ${databaseId}.`);
    },
    ['database_id'],
  ),

  create_database_view: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const name = text(args.name);
      const type = text(args.type);
      let config = viewConfigOf(args.config);
      const needsProperties = Object.keys(config).length > 0 || type === 'kanban' || type === 'calendar';
      const properties = needsProperties ? await api.listProperties(databaseId) : [];
      if (Object.keys(config).length > 0) config = resolveViewConfig(config, properties);
      if (type === 'kanban' && !isPresent(config.kanban_property)) {
        const select = properties.find((p) => p.type === 'select');
        if (select) config = { ...config, kanban_property: select.id };
      }
      if (type === 'calendar' && !isPresent(config.calendar_property)) {
        const date = properties.find((p) => p.type === 'date');
        if (date) config = { ...config, calendar_property: date.id };
      }
      const view = await api.createView(databaseId, { name, type, config: config as JsonObject });
      notifyDatabaseChanged(databaseId);
      return ok(
        compact({
          view_id: view.id,
          database_id: databaseId,
          name: view.name,
          type: view.type,
          message: `Created ${view.type} view "${view.name}" (id: ${view.id}) in database ${databaseId}. The user should switch to this view tab to see it.`,
        }),
      );
    },
    ['database_id', 'name', 'type'],
  ),

  update_database_view: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const viewId = text(args.view_id);
      const changes: { name?: string; config?: JsonObject } = {};
      if (isPresent(args.name)) changes.name = text(args.name);
      if (isObject(args.config)) {
        const [views, properties] = await Promise.all([api.listViews(databaseId), api.listProperties(databaseId)]);
        const current = views.find((v) => v.id === viewId)?.config ?? {};
        changes.config = { ...current, ...resolveViewConfig(args.config, properties) } as JsonObject;
      }
      const view = await api.updateView(databaseId, viewId, changes);
      notifyDatabaseChanged(databaseId);
      return ok(
        compact({
          view_id: view.id,
          database_id: databaseId,
          name: view.name,
          type: view.type,
          config: view.config,
          message: `Updated view "${view.name}" (id: ${view.id}). Changes will appear immediately in the UI.`,
        }),
      );
    },
    ['database_id', 'view_id'],
  ),

  delete_database_view: tool(
    async (args, ctx, api) => {
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const viewId = text(args.view_id);
      await api.deleteView(databaseId, viewId);
      notifyDatabaseChanged(databaseId);
      return ok(`Deleted view ${viewId} from database ${databaseId}`);
    },
    ['database_id', 'view_id'],
  ),

  insert_database_block: tool(
    async (args, ctx, api) => {
      const pageId = text(args.page_id);
      const databaseId = await resolveDatabaseId(text(args.database_id), ctx, api);
      const database = await api.getDatabase(databaseId).catch(() => null);
      if (!database || !database.id) return fail(`Database ${databaseId} not found`);
      const viewId = isPresent(args.view_id) ? text(args.view_id) : null;
      if (viewId) {
        const views = await api.listViews(databaseId);
        if (!views.some((v) => v.id === viewId))
          return fail(
            `View ${viewId} not found in database ${databaseId}. Available views: ${views.map((v) => `"${v.name}" (id: ${v.id}, type: ${v.type})`).join(', ')}`,
          );
      }
      const block: JSONContent = { type: 'databaseBlock', attrs: { databaseId, activeViewId: viewId } };
      const written = await appendToPage(pageId, [block], ctx, api);
      if ('failure' in written) return written.failure;
      const frame = viewId ? `with view ${viewId} pre-selected` : 'with the default view';
      return ok(
        compact({
          page_id: pageId,
          database_id: databaseId,
          view_id: viewId,
          message: `Inserted inline database block for "${database.title}" into page ${pageId} ${frame}. The database is now embedded directly in the page content.`,
        }),
      );
    },
    ['page_id', 'database_id'],
  ),
};
