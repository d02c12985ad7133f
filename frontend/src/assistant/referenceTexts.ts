// The reference texts the help tools return whole: what the model is told about the content
// dialect, databases, and views and charts.

export const CONTENT_FORMAT_HELP = `# Ombry Content Format Reference

Page content passed to set_page_content and append_to_page (and to replace_page_blocks and insert_page_blocks) is written in a simplified markdown. Each element starts on its own line.

## Headings

\`\`\`
# Heading 1
## Heading 2
### Heading 3
\`\`\`

## Text & Inline Formatting

- \`**bold**\` for **bold** text
- \`*italic*\` for *italic* text
- \`\` \`code\` \`\` for inline code

Formatting marks do not nest; underscores and links are kept as plain text.

## Lists

- Bullet items start with "- " or "* "
- Numbered items start with "1. ", "2. ", ...
- Task items: "- [ ] task", "- [x] done task" and "- [/] in-progress task"

Indentation is ignored: nested items become items of the same list.

## Block Elements

- Quotes: lines starting with "> "
- Divider: a line holding only \`---\`
- Code blocks: fenced with three backticks, the language after the opening fence:

\`\`\`\`
\`\`\`python
print("hello")
\`\`\`
\`\`\`\`

## Callout Blocks

\`\`\`
:::info
This is an informational callout.
Each line becomes one paragraph of the callout.
:::
\`\`\`

Types: \`:::info\`, \`:::warning\`, \`:::tip\`.

## Tables

\`\`\`
| Name | Quantity |
| --- | --- |
| Pens | 3 |
| Paper | 500 |
\`\`\`

The first row is always the header.

## Page References

Write \`[[page:PAGE_ID]]\` to link to another page, for example: "See [[page:3f2a9c1e-7b4d-4e8a-9a61-0c2d5e6f7a8b]] for details."

This renders as a clickable page chip in the editor. Use only real page ids from list_pages, search_pages or other tool results; never invent one.

## Inline Database Embeds

\`\`\`
[[db:DATABASE_ID]]
[[db:DATABASE_ID:VIEW_ID]]
\`\`\`

An embed is a block-level element: put the token on a line of its own. The first form shows the database's default view, the second a chosen view (a chart, a kanban board...). Example of a two-section dashboard:

\`\`\`
## Sales by month
[[db:DATABASE_ID:CHART_VIEW_ID]]

## All orders
[[db:DATABASE_ID:TABLE_VIEW_ID]]
\`\`\`

This is the preferred way to build dashboard pages: each view appears exactly where its token stands. Take the database ids from get_database or create_database and the view ids from get_database or create_database_view.
`;

export const DATABASE_HELP = `# Ombry Database Workflow Reference

## Key Concept: Page ID ≠ Database ID

list_pages gives page ids. The database tools need a database_id. Call get_database with the database page's id first: it returns the real database_id with the properties, views and rows. create_database returns the database_id directly.

## Adding Columns (Properties)

Use add_database_property. Supported types: text, number, date, checkbox, select, multi_select, url, email, phone, formula.

- select and multi_select take options: \`options: [{ "label": "Todo", "color": "gray" }, { "label": "Done", "color": "green" }]\`
- formula takes a config: \`config: { "formula": "{Price} * {Quantity}" }\`. Reference columns as \`{Column Name}\`. Operators: + - * / % ^. Functions: ROUND, ABS, MIN, MAX, IF, CONCAT, FLOOR, CEIL, SQRT, POW, LEN.

After adding columns, call get_database again to see their ids.

## Formula Columns (IMPORTANT)

Formula values are computed, never written. When the user wants a derived metric (a ratio, a margin, a total), create a formula column for it, also before charting it. Example: a database with Price and Quantity columns; add_database_property with name "Total", type "formula" and config \`{ "formula": "{Price} * {Quantity}" }\`, then chart Total.

## Adding vs. Updating Rows (CRITICAL)

- add_database_row and batch_add_database_rows CREATE new rows.
- update_database_row and batch_update_database_rows MODIFY existing rows (they need the row ids from get_database).
- For 2 or more rows, always prefer the batch tools.
- Never use add_database_row to change an existing row: that creates a duplicate.

## Deleting Rows

delete_database_row deletes one row, batch_delete_database_rows many. Deletion is permanent; the user is asked to confirm.

## ⚡ Batch Tools (IMPORTANT, use these!)

The batch tools take column names and pipe-delimited data: one row per line, cells separated by "|", in the order of column_names.

batch_add_database_rows:
\`\`\`
column_names: ["Name", "Price", "In stock"]
data: "Pen | 1.5 | yes\\nPaper | 4 | no"
\`\`\`

batch_update_database_rows (line n updates row_ids[n]):
\`\`\`
row_ids: ["ROW_ID_1", "ROW_ID_2"]
column_names: ["Status"]
data: "Done\\nIn progress"
\`\`\`

Empty cells are left unchanged. Numbers, checkboxes (true/yes/1), dates and comma-separated multi-select labels are read by the column's type.

## Cell Keys: Use Property Names

Use the property names as cell keys, e.g. \`{"Name": "Task", "Status": "Done"}\`; they are resolved to property ids. Property ids also work.

## Select/Multi-Select Values

Give option labels ("Done"), not option ids; they are resolved to option ids, and a label that matches no option creates it.

## Be Exhaustive

When asked to fill or fix data, process every row (including rows with empty cells) and every relevant column, page through all rows with row_offset, and check that the number of updates matches the number of rows.

## Typical Workflow: Build a Database from Scratch

1. create_database with a title.
2. add_database_property for each column.
3. batch_add_database_rows with all rows.
4. Optionally create_database_view for charts or boards.

## Typical Workflow: Update Existing Database

1. get_database with the database page's id.
2. Read the properties and rows (paginate with row_offset when has_more_rows is true).
3. batch_update_database_rows for the changes.
4. get_database again to check the result.

## Inline Database Blocks

insert_database_block embeds a database in a document page, optionally with a view id to show a chosen view.

## Database Pages vs. Document Pages (CRITICAL)

Database pages have no text content. Never use set_page_content or append_to_page on them. Add charts with create_database_view. Build dashboards as a new document page (create_page) that embeds the database.
`;

export const CHART_HELP = `# Ombry Chart & View Management Reference

## View Types

| Type | Description |
| --- | --- |
| \`table\` | Rows and columns; the default view |
| \`list\` | A compact list of rows |
| \`kanban\` | Cards grouped in columns by a select or multi-select property |
| \`chart\` | A bar, line, pie or area chart of the rows |
| \`calendar\` | Rows on a month calendar; needs a date property |
| \`gallery\` | Cards with an optional cover |
| \`timeline\` | Rows on a time line; needs start and end date properties |

## Chart Types (for chart views)

\`chart_type\`: \`bar\`, \`line\`, \`pie\`, \`area\`.

## View Config Fields

Chart keys:

| Key | Meaning |
| --- | --- |
| \`chart_type\` | bar, line, pie or area |
| \`chart_x_property\` | The property on the x axis (the groups) |
| \`chart_y_property\` | A number property to measure; omitted means counting rows |
| \`chart_y_aggregation\` | count, sum, avg, min or max |
| \`chart_color_scheme\` | default, vibrant, pastel, earth, ... |

Other keys:

| Key | Meaning |
| --- | --- |
| \`filters\` | A list of RowFilter objects |
| \`filter_operator\` | and, or |
| \`sorts\` | A list of RowSort objects |
| \`kanban_property\` | The select property whose options are the board's columns |
| \`visible_properties\` | The properties shown, in order |
| \`property_widths\` | Column widths by property |
| \`group_by\` | The property rows are grouped by |
| \`calendar_property\` | The date property of a calendar |
| \`calendar_title_property\` | The property shown on events (defaults to the first property) |
| \`calendar_color_property\` | The select property that colours events (defaults to the first select property) |
| \`cover_property\` | The property that gives gallery covers |

update_database_view sets only the fields it is given; the others are kept.

## Color Palettes

- default: indigo and purple tones, #6366f1, #8b5cf6, #a78bfa, ...
- vibrant: #ef4444, #f97316, #eab308, #22c55e, ...
- pastel: #fca5a5, #fdba74, #fde047, #86efac, ...
- earth: #92400e, #b45309, #a16207, ...

## RowFilter Object

\`{ "property_id": "...", "operator": "...", "value": ... }\`

| Operator | Works with |
| --- | --- |
| equals, not_equals | text, number, select, date, url, email, phone |
| contains, not_contains | text, multi_select, url, email, phone |
| starts_with, ends_with | text, url, email, phone |
| is_empty, is_not_empty | every type |
| greater_than, less_than | number, date |
| is_checked, is_not_checked | checkbox |

## RowSort Object

\`{ "property_id": "...", "direction": "asc" }\` with the direction asc or desc.

## Workflow examples

Chart view: get_database, then create_database_view with type "chart" and config \`{ "chart_type": "bar", "chart_x_property": "Category", "chart_y_property": "Amount", "chart_y_aggregation": "sum" }\`.

Kanban view: a select property is needed (add one with add_database_property when there is none); create_database_view with type "kanban" and config \`{ "kanban_property": "Status" }\`; the name is resolved to the property.

Calendar view: create_database_view with type "calendar"; the first date property is used when none is named in \`calendar_property\`. Users can click a day to add an event, drag events between days and click an event to edit it.

Filters on an existing view: update_database_view with config \`{ "filters": [{ "property_id": "Status", "operator": "equals", "value": "Done" }] }\`.

Chart colours: update_database_view with config \`{ "chart_color_scheme": "pastel" }\`.

## Important Notes

- Every property reference accepts a property name or id.
- \`chart_y_property\` must be a number property; without it rows are counted and \`chart_y_aggregation\` defaults to count.
- Filter and sort \`property_id\` values accept names.
- The UI updates at once after update_database_view.
- A database keeps at least one view.
`;
