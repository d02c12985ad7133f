// The tools declared to the model with every request, in catalogue order. The destructive mark
// stays here: the adapters never send it. Rewriting a whole page and deleting blocks lose content
// as surely as deleting a page, so they are marked too.
import type { ToolDefinition, ToolParameter } from '../types';

const str = (description: string): ToolParameter => ({ type: 'string', description });
const num = (description: string): ToolParameter => ({ type: 'number', description });
const obj = (description: string): ToolParameter => ({ type: 'object', description });
const strings = (description: string): ToolParameter => ({ type: 'array', description, items: { type: 'string' } });

function tool(
  name: string,
  description: string,
  properties: Record<string, ToolParameter> = {},
  required: string[] = [],
  destructive = false,
): ToolDefinition {
  const definition: ToolDefinition = { name, description, parameters: { type: 'object', properties } };
  if (required.length > 0) definition.parameters.required = required;
  if (destructive) definition.destructive = true;
  return definition;
}

const PAGE_ID = str('The ID of the page');
const DATABASE_ID = str('The database ID (the page ID of a database page also works)');
const CONTENT = str(
  'Content in simplified markdown: # headings, **bold**, *italic*, `code`, - bullets, 1. numbered, - [ ] tasks, > quotes, ``` code blocks, :::info callouts :::, | tables |, --- dividers, [[page:PAGE_ID]] page links, and [[db:DATABASE_ID]] or [[db:DATABASE_ID:VIEW_ID]] on their own line for embedded databases',
);
const VIEW_CONFIG = obj(
  'View config: chart_type, chart_x_property, chart_y_property, chart_y_aggregation, chart_color_scheme, filters, filter_operator, sorts, kanban_property, visible_properties, group_by, calendar_property, ... Property names are accepted in place of ids. Call get_chart_help for details.',
);

export const TOOL_TABLE: readonly ToolDefinition[] = [
  tool('list_pages', 'List all pages in the current workspace with their id, title, icon, parent and page type.'),
  tool(
    'search_pages',
    'Search the pages of the current workspace by keyword; returns matches with title highlights.',
    { query: str('The search keywords') },
    ['query'],
  ),
  tool(
    'navigate_to_page',
    'Take the user to a page. Use when the user asks to go to, open or show a page.',
    { page_id: PAGE_ID },
    ['page_id'],
  ),
  tool(
    'create_page',
    'Create a new document page, optionally under a parent page. Put an emoji only in the icon parameter, never in the title.',
    {
      title: str('Plain-text title of the page, without emoji'),
      icon: str('An emoji icon for the page (empty by default)'),
      parent_id: str('ID of the parent page; omit for the top level'),
    },
    ['title'],
  ),
  tool(
    'update_page',
    "Change a page's title or icon.",
    { page_id: PAGE_ID, title: str('New plain-text title, without emoji'), icon: str('New emoji icon') },
    ['page_id'],
  ),
  tool(
    'delete_page',
    'Move a page to the trash (it can be restored from there).',
    { page_id: PAGE_ID },
    ['page_id'],
    true,
  ),
  tool('duplicate_page', 'Duplicate a page together with its content.', { page_id: PAGE_ID }, ['page_id']),
  tool(
    'move_page',
    'Move a page under another parent page; no parent (or null) moves it to the root level.',
    {
      page_id: PAGE_ID,
      parent_id: str('ID of the new parent page; omit to move the page to the root level'),
    },
    ['page_id'],
  ),
  tool(
    'get_page_content',
    'Read a page as text with block indices, its title, icon and block count. For large pages read ranges of 10-15 blocks with start_block and block_count.',
    {
      page_id: PAGE_ID,
      start_block: num('Index of the first block to read (default 0)'),
      block_count: num('How many blocks to read (default: all)'),
    },
    ['page_id'],
  ),
  tool(
    'set_page_content',
    'Replace the whole content of a document page (not for database pages). Supports headings, bold, italic, inline code, bullet, numbered and task lists, quotes, code blocks, callouts, tables, dividers and page links; for dashboards put [[db:DATABASE_ID:VIEW_ID]] tokens on their own lines where each database view should appear.',
    {
      page_id: PAGE_ID,
      content: CONTENT,
    },
    ['page_id', 'content'],
    true,
  ),
  tool(
    'append_to_page',
    'Add content at the end of a document page (not for database pages).',
    { page_id: PAGE_ID, content: CONTENT },
    ['page_id', 'content'],
  ),
  tool('add_to_favorites', "Add a page to the user's favorites.", { page_id: PAGE_ID }, ['page_id']),
  tool('remove_from_favorites', "Remove a page from the user's favorites.", { page_id: PAGE_ID }, ['page_id']),
  tool('lock_page', "Lock a page against other users' edits.", { page_id: PAGE_ID }, ['page_id']),
  tool('unlock_page', 'Unlock a locked page.', { page_id: PAGE_ID }, ['page_id']),
  tool(
    'get_database',
    'Get the real database id, properties, views and rows of a database page. Rows are paginated (50 by default); check has_more_rows and total_row_count.',
    {
      page_id: str('The page ID of the database page'),
      row_offset: num('Index of the first row to return (default 0)'),
      row_limit: num('How many rows to return (default 50, at most 200)'),
    },
    ['page_id'],
  ),
  tool(
    'create_database',
    'Create a new database page, optionally under a parent page.',
    {
      title: str('Title of the database'),
      parent_id: str('ID of the parent page; omit for the top level'),
    },
    ['title'],
  ),
  tool(
    'add_database_property',
    'Add a column (property) to a database. Types: text, number, date, checkbox, select, multi_select, url, email, phone, formula. Formulas reference columns as {Column Name} and use the operators + - * / % ^ and the functions ROUND, ABS, MIN, MAX, IF, CONCAT, FLOOR, CEIL, SQRT, POW, LEN. Option colours: gray, red, orange, yellow, green, blue, purple, pink.',
    {
      database_id: DATABASE_ID,
      name: str('Name of the new column'),
      type: str('Property type'),
      config: obj('Property config, e.g. { formula: "{Price} * {Qty}" } for a formula'),
      options: {
        type: 'array',
        description: 'Options of a select or multi_select column',
        items: {
          type: 'object',
          properties: {
            label: { type: 'string', description: 'Option label' },
            color: { type: 'string', description: 'Option colour' },
          },
          required: ['label'],
        },
      },
    },
    ['database_id', 'name', 'type'],
  ),
  tool(
    'add_database_row',
    'Add one NEW row to a database. Use property names as cell keys (ids also work). Only for new rows; use update_database_row for existing ones.',
    {
      database_id: DATABASE_ID,
      cells: obj('Cell values keyed by property name, e.g. {"Name": "Task", "Status": "Done"}'),
    },
    ['database_id'],
  ),
  tool(
    'update_database_row',
    'Change cells of one EXISTING row; only the given cells change.',
    {
      database_id: DATABASE_ID,
      row_id: str('The ID of the row'),
      cells: obj('Cell values keyed by property name'),
    },
    ['database_id', 'row_id', 'cells'],
  ),
  tool(
    'batch_add_database_rows',
    'Add many NEW rows at once from column names and pipe-delimited lines (one row per line, cells separated by |). Prefer this over repeated add_database_row calls.',
    {
      database_id: DATABASE_ID,
      column_names: strings('Property names, in the order of the cells of each line'),
      data: str('One row per line, cells separated by |'),
    },
    ['database_id', 'column_names', 'data'],
  ),
  tool(
    'batch_update_database_rows',
    'Update many EXISTING rows at once: line n of the data updates row_ids[n]. Prefer this over repeated update_database_row calls.',
    {
      database_id: DATABASE_ID,
      row_ids: strings('IDs of the rows, one per data line'),
      column_names: strings('Property names, in the order of the cells of each line'),
      data: str('One row per line, cells separated by |'),
    },
    ['database_id', 'row_ids', 'column_names', 'data'],
  ),
  tool(
    'delete_database_row',
    'Delete one row of a database permanently.',
    { database_id: DATABASE_ID, row_id: str('The ID of the row') },
    ['database_id', 'row_id'],
    true,
  ),
  tool(
    'batch_delete_database_rows',
    'Delete many rows of a database permanently, one after another.',
    { database_id: DATABASE_ID, row_ids: strings('IDs of the rows to delete') },
    ['database_id', 'row_ids'],
    true,
  ),
  tool(
    'get_content_format_help',
    'Call FIRST before writing page content: returns the full reference of the markdown syntax for pages.',
  ),
  tool(
    'get_database_help',
    'Call FIRST before working with an existing database: returns workflow rules, tips and common pitfalls.',
  ),
  tool(
    'get_chart_help',
    'Call FIRST before creating or editing charts or views: returns all view config options and examples.',
  ),
  tool(
    'create_database_view',
    'Create a view of a database: table, kanban, list, chart, calendar, gallery or timeline. Kanban views need kanban_property; chart views take the chart keys.',
    {
      database_id: DATABASE_ID,
      name: str('Name of the view'),
      type: str('View type'),
      config: VIEW_CONFIG,
    },
    ['database_id', 'name', 'type'],
  ),
  tool(
    'update_database_view',
    'Rename a view or change some of its config keys (the others are kept).',
    {
      database_id: DATABASE_ID,
      view_id: str('The ID of the view'),
      name: str('New name of the view'),
      config: VIEW_CONFIG,
    },
    ['database_id', 'view_id'],
  ),
  tool(
    'delete_database_view',
    'Delete a view of a database (a database keeps at least one view).',
    { database_id: DATABASE_ID, view_id: str('The ID of the view') },
    ['database_id', 'view_id'],
    true,
  ),
  tool(
    'insert_database_block',
    'Embed a live database view at the end of a page, optionally with a pre-selected view.',
    {
      page_id: str('The page to embed the database into'),
      database_id: DATABASE_ID,
      view_id: str('The view to show (default: the first view)'),
    },
    ['page_id', 'database_id'],
  ),
  tool(
    'replace_page_blocks',
    'Replace an inclusive range of blocks (by the indices get_page_content shows) with new content; blocks outside the range stay.',
    {
      page_id: PAGE_ID,
      start_index: num('Index of the first block to replace'),
      end_index: num('Index of the last block to replace (inclusive)'),
      content: CONTENT,
    },
    ['page_id', 'start_index', 'end_index', 'content'],
  ),
  tool(
    'insert_page_blocks',
    'Insert new content at a block position (0 for the top, the block count for the end); later blocks move down.',
    {
      page_id: PAGE_ID,
      position: num('Block index at which the content is inserted'),
      content: CONTENT,
    },
    ['page_id', 'position', 'content'],
  ),
  tool(
    'delete_page_blocks',
    'Delete an inclusive range of blocks; later blocks move up.',
    {
      page_id: PAGE_ID,
      start_index: num('Index of the first block to delete'),
      end_index: num('Index of the last block to delete (inclusive)'),
    },
    ['page_id', 'start_index', 'end_index'],
    true,
  ),
];

export function toolDefinition(name: string): ToolDefinition | undefined {
  return TOOL_TABLE.find((t) => t.name === name);
}

export function isDestructiveTool(name: string): boolean {
  return toolDefinition(name)?.destructive === true;
}
