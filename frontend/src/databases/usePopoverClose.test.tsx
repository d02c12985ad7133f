// Every pop-up of the databases closes with Escape as with a click outside; Escape closes only the
// pop-up opened last, and a name field being edited keeps Escape as its cancel.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Property, Row } from '../api';
import { databaseRecord } from '../api/testing/records';
import { setupI18n } from '../i18n';
import { AddViewMenu } from './container/AddViewMenu';
import { ColumnVisibilityMenu } from './query/ColumnVisibilityMenu';
import { FilterPanel } from './query/FilterPanel';
import { GroupByMenu } from './query/GroupByMenu';
import { SortPanel } from './query/SortPanel';
import { ColumnMenu } from './views/table/ColumnMenu';
import { CalendarView } from './views/calendar/CalendarView';
import { ChartView } from './views/chart/ChartView';
import PropertyEditor from './properties/PropertyEditor';

const prop = (id: string, type: string): Property => ({ id, name: id, type, config: {}, position: 0 });
const PROPERTIES = [prop('name', 'text'), prop('when', 'date'), prop('status', 'select')];
const DATABASE = databaseRecord(PROPERTIES);
const ROW: Row = {
  id: 'r',
  database_id: 'db',
  cells: { name: 'One', when: { start: '2026-12-18' } },
  position: 1,
  created_by: '',
  created_at: '',
  updated_at: '',
};
const noop = () => {};

beforeAll(async () => {
  await setupI18n();
});
afterEach(cleanup);

/** Shows a pop-up until it asks to close, as its opener does. */
function Opened({ popover }: { popover: (close: () => void) => ReactNode }) {
  const [open, setOpen] = useState(true);
  return <>{open && popover(() => setOpen(false))}</>;
}

function show(ui: ReactNode) {
  render(<QueryClientProvider client={new QueryClient()}>{ui}</QueryClientProvider>);
}

// Each pop-up: how it is opened, and the element that shows it.
const POPOVERS: [string, () => void, string][] = [
  [
    'the add-view menu',
    () => show(<Opened popover={(close) => <AddViewMenu onChoose={noop} onClose={close} />} />),
    'add-view-menu',
  ],
  [
    'the group-by menu',
    () =>
      show(
        <Opened
          popover={(close) => (
            <GroupByMenu properties={PROPERTIES} groupByPropertyId={null} onChange={noop} onClose={close} />
          )}
        />,
      ),
    'group-by-menu',
  ],
  [
    'the column visibility menu',
    () =>
      show(
        <Opened
          popover={(close) => (
            <ColumnVisibilityMenu database={DATABASE} hiddenColumns={[]} onHiddenColumnsChange={noop} onClose={close} />
          )}
        />,
      ),
    'column-visibility',
  ],
  [
    'the filter panel',
    () =>
      show(
        <Opened
          popover={(close) => (
            <FilterPanel properties={PROPERTIES} filters={[]} filterOp="and" onFiltersChange={noop} onClose={close} />
          )}
        />,
      ),
    'filter-panel',
  ],
  [
    'the sort panel',
    () =>
      show(
        <Opened
          popover={(close) => <SortPanel properties={PROPERTIES} sorts={[]} onSortsChange={noop} onClose={close} />}
        />,
      ),
    'sort-panel',
  ],
  [
    'the column menu',
    () => show(<Opened popover={(close) => <ColumnMenu {...columnMenuProps(close)} />} />),
    'column-menu',
  ],
  [
    'the calendar options',
    () => {
      show(
        <CalendarView
          database={DATABASE}
          rows={[ROW]}
          onRowsChange={noop}
          datePropertyId="when"
          onDatePropertyChange={noop}
          titlePropertyId="name"
          onTitlePropertyChange={noop}
          colorPropertyId={null}
          onColorPropertyChange={noop}
        />,
      );
      fireEvent.click(screen.getByTestId('calendar-options'));
    },
    'calendar-options-panel',
  ],
  [
    "the calendar's events of a day",
    () => {
      // Four events today, one more than a day shows.
      const now = new Date();
      const today = [now.getFullYear(), now.getMonth() + 1, now.getDate()]
        .map((n) => String(n).padStart(2, '0'))
        .join('-');
      const rows = [1, 2, 3, 4].map((n) => ({ ...ROW, id: `r${n}`, cells: { name: `E${n}`, when: { start: today } } }));
      show(
        <CalendarView
          database={DATABASE}
          rows={rows}
          onRowsChange={noop}
          datePropertyId="when"
          onDatePropertyChange={noop}
          titlePropertyId="name"
          onTitlePropertyChange={noop}
          colorPropertyId={null}
          onColorPropertyChange={noop}
        />,
      );
      fireEvent.click(screen.getByTestId('calendar-more'));
    },
    'calendar-popover',
  ],
  [
    'the chart colour schemes',
    () => {
      show(
        <ChartView database={DATABASE} rows={[ROW]} viewConfig={{ chart_x_property: 'name' }} onConfigChange={noop} />,
      );
      fireEvent.click(screen.getByTestId('chart-menu'));
    },
    'chart-scheme-menu',
  ],
];

function columnMenuProps(close: () => void, onRename = vi.fn(async () => {})) {
  return {
    property: PROPERTIES[0]!,
    at: { left: 0, top: 0 },
    hidden: false,
    isLast: false,
    onRename,
    onEdit: noop,
    onChangeType: noop,
    onSort: noop,
    onInsert: noop,
    onToggleHidden: noop,
    onDelete: noop,
    onClose: close,
  };
}

describe('Escape on a database pop-up', () => {
  it.each(POPOVERS)('closes %s, pressed in it or on the page', (_name, open, testId) => {
    for (const target of [() => screen.getByTestId(testId), () => document.body]) {
      open();
      fireEvent.keyDown(target(), { key: 'Escape' });
      expect(screen.queryByTestId(testId)).toBeNull();
      cleanup();
    }
  });

  it('closes only the pop-up opened last', () => {
    show(
      <>
        <Opened popover={(close) => <AddViewMenu onChoose={noop} onClose={close} />} />
        <Opened
          popover={(close) => <SortPanel properties={PROPERTIES} sorts={[]} onSortsChange={noop} onClose={close} />}
        />
      </>,
    );
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByTestId('sort-panel')).toBeNull();
    expect(screen.getByTestId('add-view-menu')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByTestId('add-view-menu')).toBeNull();
  });

  it("closes the property editor's colour palette and leaves the editor open", () => {
    const status: Property = {
      ...prop('status', 'select'),
      config: { options: [{ id: 'o1', label: 'Open', color: 'green' }] },
    };
    show(
      <PropertyEditor
        property={status}
        databaseId="db"
        onClose={() => {
          throw new Error('the property editor closed');
        }}
        onUpdated={noop}
        onDeleted={noop}
        isLastProperty={false}
      />,
    );
    fireEvent.click(screen.getByTitle('Change color'));
    expect(screen.getByTestId('option-palette')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByTestId('option-palette')).toBeNull();
    expect(screen.getByTestId('property-editor')).toBeTruthy();
  });

  it('in the filter panel hands the edited filters on, as a click outside does', () => {
    const onFiltersChange = vi.fn();
    show(
      <Opened
        popover={(close) => (
          <FilterPanel
            properties={PROPERTIES}
            filters={[]}
            filterOp="and"
            onFiltersChange={onFiltersChange}
            onClose={close}
          />
        )}
      />,
    );
    fireEvent.click(screen.getByText(/Add filter/));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onFiltersChange).toHaveBeenCalledWith([{ property_id: 'name', operator: 'contains', value: '' }], 'and');
  });

  it('in the column name field cancels the rename: nothing is saved, and the menu closes once', () => {
    const onRename = vi.fn(async () => {});
    const onClose = vi.fn();
    show(<ColumnMenu {...columnMenuProps(onClose, onRename)} />);
    fireEvent.click(screen.getByTitle('Rename'));
    const field = screen.getByTestId('inline-rename');
    fireEvent.change(field, { target: { value: 'Renamed' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(onRename).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
