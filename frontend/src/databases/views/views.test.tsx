// The empty states of the kanban, calendar and chart views.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { databaseRecord } from '../../api/testing/records';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Property, Row } from '../../api';
import { setupI18n } from '../../i18n';
import { CalendarView } from './calendar/CalendarView';
import { ChartView } from './chart/ChartView';
import { KanbanView } from './kanban/KanbanView';

const prop = (id: string, type: string): Property => ({ id, name: id, type, config: {}, position: 0 });
const row: Row = { id: 'r', database_id: 'db', cells: {}, position: 1, created_by: '', created_at: '', updated_at: '' };
const noop = () => {};

function show(ui: JSX.Element) {
  render(<QueryClientProvider client={new QueryClient()}>{ui}</QueryClientProvider>);
}

beforeAll(async () => {
  await setupI18n();
});
afterEach(cleanup);

describe('empty states', () => {
  it.each([
    ['no select property', [prop('t', 'text')], 't', 'Add a Select property to use Kanban'],
    [
      'grouped by a multi-select beside a select',
      [prop('m', 'multi_select'), prop('s', 'select')],
      'm',
      'Choose a property to group by',
    ],
  ])('kanban: %s', (_name, properties, groupBy, text) => {
    show(
      <KanbanView
        database={databaseRecord(properties)}
        rows={[row]}
        onRowsChange={noop}
        groupByPropertyId={groupBy}
        kanbanColumnOrder={undefined}
        kanbanHideNoStatus={false}
        onColumnReorder={noop}
      />,
    );
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('calendar without a date property', () => {
    show(
      <CalendarView
        database={databaseRecord([prop('t', 'text')])}
        rows={[row]}
        onRowsChange={noop}
        datePropertyId={null}
        onDatePropertyChange={noop}
        titlePropertyId={null}
        onTitlePropertyChange={noop}
        colorPropertyId={null}
        onColorPropertyChange={noop}
      />,
    );
    expect(screen.getByText('No date property')).toBeTruthy();
  });

  it.each([
    ['no rows', [], { chart_x_property: 't' }, 'No data to chart'],
    ['no X property', [row], {}, 'Configure your chart'],
  ])('chart: %s', (_name, rows, config, text) => {
    show(
      <ChartView
        database={databaseRecord([prop('t', 'text')])}
        rows={rows}
        viewConfig={config}
        onConfigChange={noop}
      />,
    );
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('chart read-only: no toolbar', () => {
    show(
      <ChartView
        database={databaseRecord([prop('t', 'text')])}
        rows={[row]}
        viewConfig={{}}
        onConfigChange={noop}
        readOnly
      />,
    );
    expect(screen.queryByTestId('chart-toolbar')).toBeNull();
  });
});
