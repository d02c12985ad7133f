// The table view: cells edited in place, columns and rows managed from headers and row numbers.
// Only the rows in sight are rendered, so large databases open as fast as small ones.
import { GripVertical, Plus } from 'lucide-react';
import {
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
} from 'react';
import type { Property } from '../../../api';
import { ColumnMenu, menuPosition } from './ColumnMenu';
import { InlineRename } from './InlineRename';
import { PropertyTypeIcon } from '../../cells/PropertyTypeIcon';
import { TableRow, type TableRowActions } from './TableRow';
import {
  columnWidth,
  hiddenColumnsText,
  ROW_HEIGHT,
  ROW_NUMBER_WIDTH,
  rowCountText,
  TABLE_EXTRA_WIDTH,
  tabTarget,
  columnsInSight,
  verticalTarget,
} from './tableRules';
import { useTableView, type TableViewProps } from './useTableView';

const PropertyEditor = lazy(() => import('../../properties/PropertyEditor'));

// Rows kept beyond each edge of the box: each one costs layout and paint on every scroll step.
const OVERSCAN = 3;

/** The first row drawn for a box whose rows start `scrolled` pixels above its top edge. */
function firstDrawnRow(scrolled: number): number {
  const first = Math.max(0, Math.floor(scrolled / ROW_HEIGHT) - OVERSCAN);
  // Even, so a slot always draws rows of the same stripe and its class never changes.
  return first - (first % 2);
}
const ROW_DRAG = 'application/x-ombry-row';
const COLUMN_DRAG = 'application/x-ombry-column';

export type { TableViewProps };

export function TableView(props: TableViewProps) {
  const view = useTableView(props);
  const { t, columns, shownRows, editing, setEditing, widths, readOnly } = view;
  const { database, showVerticalSeparators } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const tableRef = useRef<HTMLTableElement>(null);
  // Rows in sight, and the box's visible stretch in the table's own x coordinates (null: no layout).
  const [range, setRange] = useState<{ first: number; count: number; left: number; right: number | null }>({
    first: 0,
    count: 0,
    left: 0,
    right: null,
  });
  const [menu, setMenu] = useState<{ property: Property; at: { left: number; top: number } } | null>(null);
  const [editor, setEditor] = useState<{ property: Property; initialType?: string } | null>(null);
  const [dragColumn, setDragColumn] = useState<{ id: string; over: string | null } | null>(null);
  const [dragRow, setDragRow] = useState<{ id: string; over: string | null } | null>(null);
  const editingRef = useRef(editing);
  editingRef.current = editing;

  // Rows in sight, from the scroll position of the nearest scrolling box.
  const measure = useCallback(() => {
    const box = scrollRef.current;
    const table = tableRef.current;
    if (!box || !table) return;
    const bodyTop = table.getBoundingClientRect().top - box.getBoundingClientRect().top + ROW_HEIGHT;
    const first = firstDrawnRow(-bodyTop);
    const count = Math.ceil(box.clientHeight / ROW_HEIGHT) + OVERSCAN * 2 + 1;
    const left = box.getBoundingClientRect().left - table.getBoundingClientRect().left;
    const right = box.clientWidth > 0 ? left + box.clientWidth : null;
    setRange((r) =>
      r.first === first && r.count === count && r.left === left && r.right === right
        ? r
        : { first, count, left, right },
    );
  }, []);
  useLayoutEffect(() => {
    measure();
    const box = scrollRef.current;
    if (!box) return;
    box.addEventListener('scroll', measure, { passive: true });
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => {
      box.removeEventListener('scroll', measure);
      observer.disconnect();
    };
  }, [measure]);

  const first = Math.min(range.first, Math.max(0, shownRows.length - 1));
  const last = Math.min(shownRows.length, first + range.count);
  const [firstColumn, lastColumn] = useMemo(
    () => columnsInSight(columns, widths, range.left, range.right),
    [columns, widths, range.left, range.right],
  );

  // The focused cell belongs to its row, not to the slot that drew it: after each render it follows
  // the row to its slot, and is given up once the row is no longer drawn. A cell asked for while
  // its row is about to change elements (editing ends) is focused once the new one is in place.
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const focusedCell = useRef<string | null>(null);
  const focusAfterRender = useRef<string | null>(null);
  useLayoutEffect(() => {
    const body = bodyRef.current;
    const asked = focusAfterRender.current;
    focusAfterRender.current = null;
    const want = asked ?? focusedCell.current;
    const active = document.activeElement;
    if (!body || !want || (!asked && !(active instanceof HTMLElement && body.contains(active)))) return;
    if (active?.closest('[data-cell]')?.getAttribute('data-cell') === want) return;
    const cell = body.querySelector<HTMLElement>(`[data-cell="${CSS.escape(want)}"]`);
    if (cell) cell.focus({ preventScroll: true });
    else if (!asked && active instanceof HTMLElement) {
      focusedCell.current = null;
      active.blur();
    }
  });

  // At once and again after this render, not on the next frame: a late focus would take it from an
  // editor opened meanwhile.
  const focusCell = (rowId: string, propertyId: string) => {
    const key = `${rowId}:${propertyId}`;
    focusAfterRender.current = key;
    tableRef.current?.querySelector<HTMLElement>(`[data-cell="${CSS.escape(key)}"]`)?.focus();
  };
  const editAt = (rowIndex: number, columnIndex: number) => {
    const row = shownRows[rowIndex];
    const column = columns[columnIndex];
    if (!row || !column) return;
    // The editor takes the focus itself.
    setEditing({ rowId: row.id, propertyId: column.id });
  };

  const onCellKey = (event: KeyboardEvent, rowIndex: number, columnIndex: number) => {
    const wasEditing = editingRef.current;
    const here = { row: rowIndex, column: columnIndex };
    if (event.key === 'Tab') {
      event.preventDefault();
      const next = tabTarget(here, shownRows.length, columns.length, event.shiftKey);
      if (!next) return;
      // Leaving the editor commits it.
      if (wasEditing) (document.activeElement as HTMLElement | null)?.blur();
      editAt(next.row, next.column);
      return;
    }
    if (event.key === 'Escape') {
      if (wasEditing) {
        setEditing(null);
        focusCell(shownRows[rowIndex]!.id, columns[columnIndex]!.id);
      }
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey && wasEditing && wasEditing.rowId === shownRows[rowIndex]?.id) {
      // The editor has committed; go on to the same column of the next row.
      const next = verticalTarget(here, shownRows.length, 1);
      if (next) editAt(next.row, next.column);
      else {
        setEditing(null);
        focusCell(shownRows[rowIndex]!.id, columns[columnIndex]!.id);
      }
      return;
    }
    if (wasEditing) return;
    if (event.key === 'Enter' || event.key === 'F2') {
      event.preventDefault();
      editAt(rowIndex, columnIndex);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const next = verticalTarget(here, shownRows.length, event.key === 'ArrowDown' ? 1 : -1);
      if (next) editAt(next.row, next.column);
    }
  };

  const startResize = (event: React.PointerEvent, propertyId: string) => {
    event.preventDefault();
    event.stopPropagation();
    const startX = event.clientX;
    const startWidth = columnWidth(widths, propertyId);
    const move = (e: PointerEvent) => view.setColumnWidth(propertyId, startWidth + e.clientX - startX);
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      view.saveWidths();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const openMenu = (event: React.MouseEvent, property: Property) => {
    if (readOnly) return;
    const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
    setMenu({
      property,
      at: menuPosition(
        { left: rect.left, bottom: rect.bottom },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    });
  };

  // The rows get one actions object for the table's life; it calls the latest handlers.
  const dragRowRef = useRef(dragRow);
  dragRowRef.current = dragRow;
  const handlers = useRef<TableRowActions>(null!);
  handlers.current = {
    edit: (rowId, propertyId) => setEditing({ rowId, propertyId }),
    stopEditing: (rowId, propertyId) => {
      if (editingRef.current?.rowId === rowId && editingRef.current.propertyId === propertyId) setEditing(null);
    },
    changeCell: view.changeCell,
    cellKey: onCellKey,
    deleteRow: (rowId) => void view.deleteRow(rowId),
    dragStart: (e, rowId) => {
      e.dataTransfer.setData(ROW_DRAG, rowId);
      e.dataTransfer.effectAllowed = 'move';
      setDragRow({ id: rowId, over: null });
    },
    dragOver: (e, rowId) => {
      const drag = dragRowRef.current;
      if (!drag) return;
      e.preventDefault();
      if (drag.over !== rowId) setDragRow({ ...drag, over: rowId });
    },
    drop: (e, rowId) => {
      e.preventDefault();
      const drag = dragRowRef.current;
      if (drag && drag.id !== rowId) view.dropRow(drag.id, rowId);
      setDragRow(null);
    },
    dragEnd: () => setDragRow(null),
  };
  const rowActions = useMemo<TableRowActions>(
    () => ({
      edit: (rowId, propertyId) => handlers.current.edit(rowId, propertyId),
      stopEditing: (rowId, propertyId) => handlers.current.stopEditing(rowId, propertyId),
      changeCell: (rowId, propertyId, value) => handlers.current.changeCell(rowId, propertyId, value),
      cellKey: (event, rowIndex, columnIndex) => handlers.current.cellKey(event, rowIndex, columnIndex),
      deleteRow: (rowId) => handlers.current.deleteRow(rowId),
      dragStart: (event, rowId) => handlers.current.dragStart(event, rowId),
      dragOver: (event, rowId) => handlers.current.dragOver(event, rowId),
      drop: (event, rowId) => handlers.current.drop(event, rowId),
      dragEnd: () => handlers.current.dragEnd(),
    }),
    [],
  );
  const dragLabel = t('table.dragToReorder');
  const deleteLabel = t('table.deleteRow');

  const tableWidth = columns.reduce((sum, c) => sum + columnWidth(widths, c.id), 0) + TABLE_EXTRA_WIDTH;
  const sortedBy = view.headerSort ? database.properties.find((p) => p.id === view.headerSort!.propertyId) : undefined;
  const separator = showVerticalSeparators ? 'border-r border-[rgba(222,218,213,0.6)]' : '';

  useEffect(() => {
    if (!editing) return;
    // A click anywhere else in the table ends editing.
    const onDown = (e: MouseEvent) => {
      const cell = (e.target as HTMLElement).closest?.('[data-cell]');
      if (!cell && tableRef.current?.contains(e.target as Node)) setEditing(null);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [editing, setEditing]);

  // The header is built again only when what it shows changes, not on every scroll step.
  const renamingId = view.renamingId;
  const headerSort = view.headerSort;
  const header = useMemo(
    () => (
      <thead className="sticky top-0 z-20 bg-white">
        <tr style={{ height: ROW_HEIGHT }} className="border-b border-ink-200">
          <th />
          {columns.map((property, i) => (
            <th
              key={property.id}
              className={`group relative select-none px-2 text-left align-middle text-[11px] font-semibold uppercase tracking-wide text-ink-500 ${separator} ${dragColumn?.over === property.id && dragColumn.id !== property.id ? 'border-l-2 border-l-indigo-500' : ''}`}
              title={`${property.name}, click to manage column`}
              draggable={!readOnly && view.renamingId !== property.id}
              onDragStart={(e) => {
                e.dataTransfer.setData(COLUMN_DRAG, property.id);
                e.dataTransfer.effectAllowed = 'move';
                setDragColumn({ id: property.id, over: null });
              }}
              onDragOver={(e) => {
                if (!dragColumn) return;
                e.preventDefault();
                if (dragColumn.over !== property.id) setDragColumn({ ...dragColumn, over: property.id });
              }}
              onDrop={(e) => {
                e.preventDefault();
                if (dragColumn) void view.reorderColumns(dragColumn.id, property.id);
                setDragColumn(null);
              }}
              onDragEnd={() => setDragColumn(null)}
              onClick={(e) => view.renamingId !== property.id && openMenu(e, property)}
              data-testid="column-header"
              data-index={i}
            >
              {view.renamingId === property.id ? (
                <InlineRename
                  value={property.name}
                  onConfirm={(name) => {
                    view.setRenamingId(null);
                    void view.renameColumn(property.id, name, 'table.failedToRename');
                  }}
                  onCancel={() => view.setRenamingId(null)}
                />
              ) : (
                <span className="flex items-center gap-1 overflow-hidden">
                  {!readOnly && (
                    <GripVertical size={12} className="shrink-0 text-ink-300 opacity-0 group-hover:opacity-100" />
                  )}
                  <PropertyTypeIcon type={property.type} size={12} className="shrink-0 text-ink-400" />
                  <span className="truncate">{property.name}</span>
                  {view.headerSort?.propertyId === property.id && (
                    <span className="text-indigo-600">{view.headerSort.direction === 'asc' ? '↑' : '↓'}</span>
                  )}
                </span>
              )}
              {!readOnly && (
                <span
                  className="absolute right-0 top-0 h-full w-[6px] cursor-col-resize hover:bg-indigo-300"
                  onPointerDown={(e) => startResize(e, property.id)}
                  onClick={(e) => e.stopPropagation()}
                  data-testid="column-resize"
                />
              )}
            </th>
          ))}
          <th className="text-left">
            {!readOnly && (
              <button
                type="button"
                className="rounded p-1 text-ink-400 hover:bg-ink-100"
                title={t('table.addColumn')}
                onClick={() => void view.addColumn()}
                data-testid="add-column"
              >
                <Plus size={14} />
              </button>
            )}
          </th>
        </tr>
      </thead>
    ),
    // Its handlers call stable callbacks of the view, or read only these.
    [columns, widths, dragColumn, renamingId, headerSort, readOnly, separator, t],
  );

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="table-view">
      <div ref={scrollRef} className="min-h-0 flex-1 overflow-auto">
        <table ref={tableRef} className="table-fixed border-collapse text-sm" style={{ width: tableWidth }}>
          <colgroup>
            <col style={{ width: ROW_NUMBER_WIDTH }} />
            {columns.map((c) => (
              <col key={c.id} style={{ width: columnWidth(widths, c.id) }} />
            ))}
            <col style={{ width: TABLE_EXTRA_WIDTH - ROW_NUMBER_WIDTH }} />
          </colgroup>
          {header}
          <tbody
            ref={bodyRef}
            onFocus={(e) => {
              focusedCell.current = (e.target as HTMLElement).closest('[data-cell]')?.getAttribute('data-cell') ?? null;
            }}
            onBlur={(e) => {
              if (!bodyRef.current?.contains(e.relatedTarget as Node | null)) focusedCell.current = null;
            }}
          >
            {first > 0 && <tr style={{ height: first * ROW_HEIGHT }} aria-hidden="true" />}
            {/* Rows are drawn into one slot per position in the box, so a scroll step changes what
                the slots show and adds or removes no row elements: rows put into the document
                leave memory behind in the web process, and cost style and layout of their own.
                The editing row keeps its own element, so its editor lives while it is drawn. */}
            {shownRows.slice(first, last).map((row, offset) => (
              <TableRow
                key={editing?.rowId === row.id ? `row:${row.id}` : `slot:${offset}`}
                row={row}
                cells={view.cellsOf(row)}
                index={first + offset}
                columns={columns}
                editingPropertyId={editing?.rowId === row.id ? editing.propertyId : null}
                readOnly={readOnly}
                draggable={!readOnly && !editing}
                dropTarget={dragRow?.over === row.id && dragRow.id !== row.id}
                separator={separator}
                databasePageId={database.page_id}
                dragLabel={dragLabel}
                deleteLabel={deleteLabel}
                firstColumn={firstColumn}
                lastColumn={lastColumn}
                actions={rowActions}
              />
            ))}
            {last < shownRows.length && (
              <tr style={{ height: (shownRows.length - last) * ROW_HEIGHT }} aria-hidden="true" />
            )}
            {!readOnly && (
              <tr
                style={{ height: ROW_HEIGHT }}
                className="cursor-pointer text-ink-400 hover:bg-ink-50"
                onClick={() => void view.addRow()}
                data-testid="new-row"
              >
                <td className="text-center text-xs">{shownRows.length + 1}</td>
                <td colSpan={columns.length + 1} className="px-2 text-sm">
                  + New row
                </td>
              </tr>
            )}
          </tbody>
        </table>
      </div>
      <div
        className="flex items-center gap-3 border-t border-ink-100 px-3 py-1.5 text-xs text-ink-500"
        data-testid="table-footer"
      >
        <span data-testid="row-count">{rowCountText(shownRows.length)}</span>
        {sortedBy && view.headerSort && (
          <span className="flex items-center gap-1" data-testid="sorted-by">
            Sorted by {sortedBy.name} {view.headerSort.direction === 'asc' ? ' ↑' : ' ↓'}
            <button
              type="button"
              className="rounded px-1 hover:bg-ink-100"
              title={t('table.clearSort')}
              onClick={() => view.setHeaderSort(null)}
            >
              ×
            </button>
          </span>
        )}
        {props.hiddenColumns.length > 0 && (
          <span data-testid="hidden-count">{hiddenColumnsText(props.hiddenColumns.length)}</span>
        )}
        {view.saveFailed && (
          <span className="text-red-600" role="alert" data-testid="cell-save-failed">
            {t('table.saveFailedRetrying')}
          </span>
        )}
      </div>
      {menu && (
        <ColumnMenu
          property={menu.property}
          at={menu.at}
          hidden={props.hiddenColumns.includes(menu.property.id)}
          isLast={database.properties.length <= 1}
          onRename={(name) => view.renameColumn(menu.property.id, name, 'table.failedToRenameProperty')}
          onEdit={() => setEditor({ property: menu.property })}
          onChangeType={(type) => setEditor({ property: menu.property, initialType: type })}
          onSort={(direction) => view.setHeaderSort({ propertyId: menu.property.id, direction })}
          onInsert={(side) => void view.addColumn({ besideId: menu.property.id, side })}
          onToggleHidden={() => view.toggleHidden(menu.property.id)}
          onDelete={() => void view.deleteColumn(menu.property)}
          onClose={() => setMenu(null)}
        />
      )}
      {editor && (
        <Suspense fallback={null}>
          <PropertyEditor
            property={database.properties.find((p) => p.id === editor.property.id) ?? editor.property}
            databaseId={database.id}
            initialType={editor.initialType}
            isLastProperty={database.properties.length <= 1}
            rows={props.rows}
            onRowsChange={props.onRowsChange}
            onUpdated={view.replaceProperty}
            onDeleted={view.removeProperty}
            onClose={() => setEditor(null)}
          />
        </Suspense>
      )}
    </div>
  );
}
