// The table view's cells under the mouse and the keys: a row takes its cells' clicks and keys, and
// the editing cell its editor's keys, those of a floating option list included.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Database, Property, Row } from '../../../api';
import { setupI18n } from '../../../i18n';
import { TableView } from './TableView';

const property = (id: string, type: string, config: Record<string, unknown> = {}, position = 0): Property => ({
  id,
  name: id,
  type,
  config,
  position,
});
const PROPERTIES = [
  property('name', 'text'),
  property('status', 'select', { options: [{ id: 's1', label: 'Open', color: 'green' }] }, 1),
];
const DATABASE: Database = {
  id: 'db',
  page_id: 'pg',
  workspace_id: 'w',
  title: 'T',
  properties: PROPERTIES,
  views: [],
};
const ROWS: Row[] = ['First', 'Second'].map((name, i) => ({
  id: `r${i}`,
  database_id: 'db',
  cells: { name, status: 's1' },
  position: i + 1,
  created_by: '',
  created_at: '',
  updated_at: '',
}));
const noop = () => {};

beforeAll(async () => {
  await setupI18n();
  // jsdom lays nothing out and has no CSS object; the view measures its box and finds its cells through them.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  globalThis.CSS ??= { escape: (text: string) => text.replace(/["\\]/g, '\\$&') } as typeof CSS;
});
afterEach(cleanup);

function showTable() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <TableView
        database={DATABASE}
        rows={ROWS}
        onDatabaseChange={noop}
        onRowsChange={noop}
        hiddenColumns={[]}
        onHiddenColumnsChange={noop}
      />
    </QueryClientProvider>,
  );
  const cell = (row: number, column: number) =>
    within(screen.getAllByTestId('table-row')[row]!).getAllByTestId('table-cell')[column]!;
  const editorIn = (element: HTMLElement) => element.querySelector('input, textarea');
  return { cell, editorIn };
}

describe('table cells', () => {
  it.each([
    ['a click', (target: HTMLElement) => fireEvent.click(target)],
    ['Enter', (target: HTMLElement) => fireEvent.keyDown(target, { key: 'Enter' })],
    ['F2', (target: HTMLElement) => fireEvent.keyDown(target, { key: 'F2' })],
  ])('%s on a cell of plain text edits that cell of that row', (_, act) => {
    const { cell, editorIn } = showTable();
    expect(cell(1, 0).textContent).toBe('Second');
    act(cell(1, 0));
    expect(editorIn(cell(1, 0))).not.toBeNull();
    expect(editorIn(cell(0, 0))).toBeNull();
  });

  it("Escape in a select cell's option list ends editing and gives the cell the focus", () => {
    const { cell } = showTable();
    fireEvent.click(cell(0, 1));
    const list = screen.getByRole('listbox');
    expect(cell(0, 1).contains(list)).toBe(false); // the list floats outside the row
    fireEvent.keyDown(list, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.activeElement).toBe(cell(0, 1));
  });

  it('a click in the row number edits nothing', () => {
    const { cell, editorIn } = showTable();
    fireEvent.click(within(screen.getAllByTestId('table-row')[0]!).getAllByRole('cell')[0]!);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(editorIn(cell(0, 0))).toBeNull();
  });
});

describe('the column menu', () => {
  it.each([
    ['the menu', () => screen.getByTestId('column-menu')],
    ['the page', () => document.body],
  ])('closes with Escape pressed in %s', (_, target) => {
    showTable();
    fireEvent.click(screen.getAllByTestId('column-header')[0]!);
    expect(screen.getByTestId('column-menu')).toBeTruthy();
    fireEvent.keyDown(target(), { key: 'Escape' });
    expect(screen.queryByTestId('column-menu')).toBeNull();
  });
});
