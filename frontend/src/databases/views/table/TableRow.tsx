// One row of the table view, drawn into a slot that shows another row after a scroll step.
// Memoised over plain values and one stable set of actions, so that edits elsewhere leave it
// alone. Every element of a row costs style, layout and paint on each scroll step: the row's
// controls exist only while it is hovered, a cell of plain text is its text alone, and only cells
// whose content can wrap get a clipping box of their own. A scroll step draws every slot again,
// and what a slot allocates then is what the web process's memory grows by while scrolling: the
// row's handlers are made once per slot and the cells' clicks and keys are the row's. The hover
// belongs to the slot, as the pointer does: after a scroll step the row under the pointer is the
// one hovered.
import { GripVertical, X } from 'lucide-react';
import { memo, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import type { Property, Row } from '../../../api';
import { CellDisplay, plainCell } from '../../cells/CellDisplay';
import { DatabaseCell } from '../../cells/DatabaseCell';
import { ROW_HEIGHT } from './tableRules';

// Chips and page links wrap; the box keeps them to one row's height.
const WRAPPING = new Set(['select', 'multi_select', 'page']);
const ROW_STYLE = { height: ROW_HEIGHT };

/** What a row asks of the table; the same object for the table's whole life. */
export interface TableRowActions {
  edit(rowId: string, propertyId: string): void;
  stopEditing(rowId: string, propertyId: string): void;
  changeCell(rowId: string, propertyId: string, value: unknown): void;
  cellKey(event: KeyboardEvent, rowIndex: number, columnIndex: number): void;
  deleteRow(rowId: string): void;
  dragStart(event: DragEvent, rowId: string): void;
  dragOver(event: DragEvent, rowId: string): void;
  drop(event: DragEvent, rowId: string): void;
  dragEnd(): void;
}

export interface TableRowProps {
  row: Row;
  /** The row's cells with its formulas computed. */
  cells: Record<string, unknown>;
  index: number;
  columns: Property[];
  /** The editing cell's property when it is in this row. */
  editingPropertyId: string | null;
  readOnly: boolean;
  draggable: boolean;
  dropTarget: boolean;
  separator: string;
  databasePageId: string | null;
  dragLabel: string;
  deleteLabel: string;
  /** Cells of columns outside these stay empty: they are out of sight. */
  firstColumn: number;
  lastColumn: number;
  actions: TableRowActions;
}

interface Shown {
  rowId: string;
  index: number;
  columns: Property[];
  editingPropertyId: string | null;
  readOnly: boolean;
}

export const TableRow = memo(function TableRow({
  row,
  cells,
  index,
  columns,
  editingPropertyId,
  readOnly,
  draggable,
  dropTarget,
  separator,
  databasePageId,
  dragLabel,
  deleteLabel,
  firstColumn,
  lastColumn,
  actions,
}: TableRowProps) {
  const [hovered, setHovered] = useState(false);
  const controls = hovered && !readOnly;
  // What the slot's handlers read: the row it shows now.
  const shown = useRef<Shown>(null!);
  shown.current = { rowId: row.id, index, columns, editingPropertyId, readOnly };
  const on = useMemo(() => {
    // The cell of this row that an event came from, and its column.
    const cellOf = (e: { target: EventTarget; currentTarget: HTMLElement }) => {
      const cell = (e.target as Element).closest?.('[data-column]');
      return cell instanceof HTMLElement && cell.parentElement === e.currentTarget ? Number(cell.dataset.column) : null;
    };
    return {
      click: (e: React.MouseEvent<HTMLElement>) => {
        const { rowId, columns, editingPropertyId, readOnly } = shown.current;
        const column = cellOf(e);
        const property = column === null ? undefined : columns[column];
        if (property && property.id !== editingPropertyId && !readOnly) actions.edit(rowId, property.id);
      },
      // The editing cell takes its own keys, those of its editor's floating parts included.
      key: (e: KeyboardEvent<HTMLElement>) => {
        const { index, columns, editingPropertyId } = shown.current;
        const column = cellOf(e);
        if (column !== null && columns[column]?.id !== editingPropertyId) actions.cellKey(e, index, column);
      },
      editingKey: (e: KeyboardEvent<HTMLElement>) => {
        const { index, columns, editingPropertyId } = shown.current;
        actions.cellKey(
          e,
          index,
          columns.findIndex((p) => p.id === editingPropertyId),
        );
      },
      dragStart: (e: DragEvent) => actions.dragStart(e, shown.current.rowId),
      dragOver: (e: DragEvent) => actions.dragOver(e, shown.current.rowId),
      drop: (e: DragEvent) => actions.drop(e, shown.current.rowId),
      enter: () => setHovered(true),
      leave: () => setHovered(false),
    };
  }, [actions]);
  const cellClass = `px-2 align-middle outline-none focus:bg-indigo-50/50 ${separator} overflow-hidden`;
  // CellDisplay holds no state and its output's shape depends on the column alone, so it is called
  // as a function: a component of its own would cost an element and its props per cell and step.
  return (
    <tr
      style={ROW_STYLE}
      className={`border-b border-ink-100 hover:bg-indigo-500/[0.04] ${index % 2 === 1 ? 'bg-[#f9f8f6]/80' : ''} ${dropTarget ? 'border-t-2 border-t-indigo-500' : ''}`}
      draggable={draggable}
      onDragStart={on.dragStart}
      onDragOver={on.dragOver}
      onDrop={on.drop}
      onDragEnd={actions.dragEnd}
      onMouseEnter={on.enter}
      onMouseLeave={on.leave}
      onClick={on.click}
      onKeyDown={on.key}
      data-testid="table-row"
      data-row-id={row.id}
    >
      <td className="px-1 text-center text-xs text-ink-400">
        {!controls && index + 1}
        {controls && (
          <span className="flex items-center justify-center gap-0.5">
            <span title={dragLabel} className="cursor-grab">
              <GripVertical size={12} />
            </span>
            <button
              type="button"
              title={deleteLabel}
              className="rounded hover:text-red-600"
              onClick={() => actions.deleteRow(row.id)}
              data-testid="delete-row"
            >
              <X size={12} />
            </button>
          </span>
        )}
      </td>
      {columns.map((property, columnIndex) => {
        const isEditing = editingPropertyId === property.id;
        const inSight = columnIndex >= firstColumn && columnIndex <= lastColumn;
        const plain = !isEditing && inSight ? plainCell(property, cells[property.id]) : null;
        return (
          <td
            key={property.id}
            tabIndex={0}
            className={
              isEditing
                ? `px-2 align-middle outline-none focus:bg-indigo-50/50 ${separator} relative z-10 overflow-visible ring-2 ring-inset ring-indigo-500`
                : plain
                  ? `${cellClass} truncate ${plain.className}`
                  : cellClass
            }
            onKeyDown={isEditing ? on.editingKey : undefined}
            data-column={columnIndex}
            data-cell={`${row.id}:${property.id}`}
            data-testid="table-cell"
          >
            {isEditing ? (
              <div>
                <DatabaseCell
                  property={property}
                  value={cells[property.id]}
                  editing
                  onChange={(value) => actions.changeCell(row.id, property.id, value)}
                  onStopEditing={() => actions.stopEditing(row.id, property.id)}
                  databasePageId={databasePageId}
                />
              </div>
            ) : !inSight ? null : plain ? (
              plain.text
            ) : WRAPPING.has(property.type) ? (
              <div className="max-h-[33px] truncate">{CellDisplay({ property, value: cells[property.id] })}</div>
            ) : (
              CellDisplay({ property, value: cells[property.id] })
            )}
          </td>
        );
      })}
      <td />
    </tr>
  );
});
