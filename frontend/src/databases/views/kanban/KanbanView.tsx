// The kanban view: one column per option of the grouping property and one for rows without a
// value; cards and columns are dragged, a card's first properties are edited on the card.
import { Calendar, EyeOff, GripVertical, Layers, Plus, SquareCheckBig, Trash2 } from 'lucide-react';
import { Fragment, memo, useCallback, useMemo, useRef, useState } from 'react';
import type { Property, Row } from '../../../api';
import { findOption, isEmptyCell, optionChipClass, optionsOf } from '../../cells/cellValues';
import { DatabaseCell } from '../../cells/DatabaseCell';
import { computeFormulaCells } from '../../formula/formula';
import { cardTitle, chipText, shortDate, type KanbanColumn } from './kanbanRules';
import { PropertyTypeIcon } from '../../cells/PropertyTypeIcon';
import {
  useKanbanView,
  type DropTarget,
  type KanbanActions,
  type KanbanState,
  type KanbanViewProps,
} from './useKanbanView';

// What every column shares; a drag's state goes only to the columns it concerns, so moving a card
// or a column repaints those and not every card of the board.
type ColumnContext = Pick<
  KanbanState,
  't' | 'actions' | 'properties' | 'readOnly' | 'creating' | 'editing' | 'deleting'
>;

export type { KanbanViewProps };

export function KanbanView(props: KanbanViewProps) {
  const k = useKanbanView(props);
  const columnEls = useRef<Array<HTMLDivElement | null>>([]);
  const setEl = useCallback((i: number, el: HTMLDivElement | null) => {
    columnEls.current[i] = el;
  }, []);
  const { t, actions, properties, readOnly, creating, editing, deleting } = k;
  const context = useMemo<ColumnContext>(
    () => ({ t, actions, properties, readOnly, creating, editing, deleting }),
    [t, actions, properties, readOnly, creating, editing, deleting],
  );
  if (!k.property) {
    return (
      <div className="flex flex-col items-center gap-2 p-10 text-center text-ink-500" data-testid="kanban-no-group">
        <Layers size={28} className="text-ink-300" />
        {k.hasSelect ? (
          <>
            <div className="text-sm font-medium text-ink-700">Choose a property to group by</div>
            <div className="text-xs">Click the "Group by" button in the toolbar and pick a Select property.</div>
          </>
        ) : (
          <>
            <div className="text-sm font-medium text-ink-700">Add a Select property to use Kanban</div>
            <div className="text-xs">The Kanban view groups cards by a Select property. Create one first.</div>
          </>
        )}
      </div>
    );
  }
  const middles = () =>
    columnEls.current.slice(0, k.columns.length).map((el) => {
      const r = el?.getBoundingClientRect();
      return r ? r.left + r.width / 2 : 0;
    });
  return (
    <div
      className="flex h-full gap-3 overflow-x-auto p-3"
      data-testid="kanban-view"
      onMouseDown={(e) => {
        // A cell editor's pop-up lies in a layer of its own, but its events still pass the board.
        if (!(e.target as HTMLElement).closest('[data-testid="kanban-card"], [data-floating-layer]'))
          actions.setEditing(null);
      }}
      onDragOver={(e) => k.overBoard(e, middles)}
      onDrop={k.dropColumn}
    >
      {k.columns.map((column, i) => (
        <div key={column.id ?? '__null__'} className="relative flex">
          {k.gap === i && (
            <div className="absolute -left-2 top-0 h-full w-0.5 bg-indigo-500" data-testid="kanban-column-gap" />
          )}
          <Column
            k={context}
            column={column}
            index={i}
            cards={k.cardsOf(column.id)}
            shown={k.shown}
            target={k.dropTarget?.columnId === column.id ? k.dropTarget : null}
            dragRowId={k.dragged?.columnId === column.id ? k.dragged.rowId : null}
            dragging={k.dragColumn === i}
            setEl={setEl}
            onHide={props.onHideNoStatusChange}
          />
          {k.gap === k.columns.length && i === k.columns.length - 1 && (
            <div className="absolute -right-2 top-0 h-full w-0.5 bg-indigo-500" data-testid="kanban-column-gap" />
          )}
        </div>
      ))}
    </div>
  );
}

function DropLine() {
  return (
    <div className="relative my-0.5 h-0.5 bg-indigo-500" data-testid="kanban-drop-line">
      <span className="absolute -left-1 -top-[3px] h-2 w-2 rounded-full bg-indigo-500" />
      <span className="absolute -right-1 -top-[3px] h-2 w-2 rounded-full bg-indigo-500" />
    </div>
  );
}

const Column = memo(function Column({
  k,
  column,
  index,
  cards,
  shown,
  target,
  dragRowId,
  dragging,
  setEl,
  onHide,
}: {
  k: ColumnContext;
  column: KanbanColumn;
  index: number;
  cards: Row[];
  /** How many of the cards are rendered yet (see useRevealCount). */
  shown: number;
  target: DropTarget | null;
  dragRowId: string | null;
  dragging: boolean;
  setEl(index: number, el: HTMLDivElement | null): void;
  onHide?(hidden: boolean): void;
}) {
  const { t, actions } = k;
  const ref = useRef<HTMLDivElement | null>(null);
  const visible = Math.min(shown, cards.length);
  const deleteLabel = t('kanban.deleteCard');
  return (
    <div
      ref={(el) => {
        ref.current = el;
        setEl(index, el);
      }}
      className={`flex w-64 shrink-0 flex-col rounded-lg border ${target ? 'border-indigo-400 bg-indigo-50/60' : 'border-ink-100 bg-ink-50'} ${dragging ? 'opacity-50' : ''}`}
      data-testid="kanban-column"
      data-column-id={column.id ?? ''}
      onDragOver={(e) => actions.overColumn(e, column.id)}
      onDrop={actions.dropCard}
    >
      <div className="group flex items-center gap-1.5 px-2 py-2">
        {!k.readOnly && (
          <span
            draggable
            onDragStart={(e) => actions.startColumnDrag(e, index, ref.current)}
            onDragEnd={actions.endColumnDrag}
            title="Drag to reorder column"
            className="cursor-grab text-ink-300 opacity-0 group-hover:opacity-100"
            data-testid="kanban-column-grip"
          >
            <GripVertical size={14} />
          </span>
        )}
        {column.id === null ? (
          <span className="truncate text-sm italic text-ink-500">No {column.label}</span>
        ) : (
          <span className={`truncate rounded px-1.5 py-0.5 text-xs font-medium ${optionChipClass(column.color)}`}>
            {column.label}
          </span>
        )}
        <span className="text-xs text-ink-400" data-testid="kanban-count">
          {cards.length}
        </span>
        <span className="flex-1" />
        {!k.readOnly && column.id === null && onHide && (
          <button
            type="button"
            title="Hide this column"
            className="rounded p-0.5 text-ink-400 hover:bg-ink-200"
            onClick={() => onHide(true)}
            data-testid="kanban-hide-column"
          >
            <EyeOff size={13} />
          </button>
        )}
        {!k.readOnly && (
          <button
            type="button"
            title={t('kanban.addCard')}
            disabled={k.creating}
            className="rounded p-0.5 text-ink-400 hover:bg-ink-200 disabled:opacity-50"
            onClick={() => void actions.addCard(column)}
            data-testid="kanban-plus"
          >
            <Plus size={14} />
          </button>
        )}
      </div>
      <div
        className="flex min-h-[48px] flex-col gap-1.5 overflow-y-auto px-2 pb-1"
        style={{ maxHeight: 'calc(100vh - 260px)' }}
      >
        {cards.length === 0 ? (
          <div className="relative py-4 text-center text-xs text-ink-400">
            {target && (
              <div className="absolute inset-x-0 top-1/2">
                <DropLine />
              </div>
            )}
            No cards
          </div>
        ) : (
          <>
            {Array.from({ length: Math.ceil(visible / RUN) }, (_, r) => {
              const start = r * RUN;
              const end = Math.min(visible, start + RUN);
              return (
                <CardRun
                  key={r}
                  k={k}
                  cards={cards}
                  start={start}
                  end={end}
                  columnId={column.id}
                  lineAt={target && target.index >= start && target.index < end ? target.index : null}
                  dragRowId={dragRowId}
                  deleteLabel={deleteLabel}
                />
              );
            })}
            {target !== null && target.index >= visible && <DropLine />}
          </>
        )}
      </div>
      {!k.readOnly && (
        <button
          type="button"
          disabled={k.creating}
          className="m-1 flex items-center gap-1 rounded px-2 py-1 text-left text-xs text-ink-500 hover:bg-ink-100 disabled:opacity-50"
          onClick={() => void actions.addCard(column)}
          data-testid="kanban-add-card"
        >
          <Plus size={12} /> Add card
        </button>
      )}
    </div>
  );
});

// A column's cards go in runs of RUN, each memoised: a reveal step or a moving drop line renders
// one run, not the whole column. A run scrolled out of its column is neither laid out nor painted
// (one skipped box per run, not per card); one holding the card being edited is always drawn,
// since the containment would clip the editor's pop-ups. The run reaches into the column's padding
// so that the containment's clip spares the cards' shadows and the drop line's end dots.
const RUN = 20;
const SKIPPED_OFFSCREEN = '[content-visibility:auto] [contain-intrinsic-size:auto_1400px]';

const CardRun = memo(function CardRun({
  k,
  cards,
  start,
  end,
  columnId,
  lineAt,
  dragRowId,
  deleteLabel,
}: {
  k: ColumnContext;
  cards: Row[];
  start: number;
  end: number;
  columnId: string | null;
  /** The index the drop line is shown before, when it falls in this run. */
  lineAt: number | null;
  dragRowId: string | null;
  deleteLabel: string;
}) {
  const run = cards.slice(start, end);
  const editingHere = k.editing !== null && run.some((row) => row.id === k.editing!.rowId);
  return (
    <div className={`-mx-2 -my-1 flex flex-col gap-1.5 px-2 py-1 ${editingHere ? '' : SKIPPED_OFFSCREEN}`}>
      {run.map((row, offset) => (
        <Fragment key={row.id}>
          {lineAt === start + offset && <DropLine />}
          <Card
            row={row}
            properties={k.properties}
            columnId={columnId}
            index={start + offset}
            editingPropertyId={k.editing?.rowId === row.id ? k.editing.propertyId : null}
            dimmed={k.deleting.has(row.id) || dragRowId === row.id}
            readOnly={k.readOnly}
            deleteLabel={deleteLabel}
            actions={k.actions}
          />
        </Fragment>
      ))}
    </div>
  );
});

interface CardProps {
  row: Row;
  properties: readonly Property[];
  columnId: string | null;
  index: number;
  editingPropertyId: string | null;
  dimmed: boolean;
  readOnly: boolean;
  deleteLabel: string;
  actions: KanbanActions;
}

const Card = memo(function Card({
  row,
  properties,
  columnId,
  index,
  editingPropertyId,
  dimmed,
  readOnly,
  deleteLabel,
  actions,
}: CardProps) {
  const cells = useMemo(
    () => (properties.some((p) => p.type === 'formula') ? computeFormulaCells(properties, row) : row.cells),
    [properties, row],
  );
  const [first, ...rest] = cardProperties(properties, cells);
  const edit = (property: Property) =>
    !readOnly && property.type !== 'formula' && actions.setEditing({ rowId: row.id, propertyId: property.id });
  const stop = () => actions.setEditing(null);
  const title = first ? cardTitle(first, cells[first.id]) : '';
  // The delete button exists only under the pointer: a thousand hidden icons cost a board's opening.
  const [hovered, setHovered] = useState(false);
  return (
    <div
      draggable={!readOnly && editingPropertyId === null}
      onDragStart={(e) => actions.startCardDrag(e, row, columnId)}
      onDragEnd={actions.endCardDrag}
      onDragOver={(e) => actions.overCard(e, columnId, index)}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      className={`relative rounded-md border border-ink-200 bg-white p-2 text-sm shadow-sm ${dimmed ? 'opacity-50' : ''}`}
      data-testid="kanban-card"
      data-row-id={row.id}
    >
      {first && (
        <div className="pr-5" onClick={() => edit(first)} data-testid="kanban-card-title">
          {editingPropertyId === first.id ? (
            <DatabaseCell
              property={first}
              value={cells[first.id]}
              editing
              onChange={(v) => actions.editCell(row, first.id, v)}
              onStopEditing={stop}
            />
          ) : title === '' ? (
            <span className="italic text-ink-400">Untitled</span>
          ) : (
            <span className="break-words text-ink-800">{title}</span>
          )}
        </div>
      )}
      {rest.length > 0 && (
        <div className="mt-1.5 flex flex-wrap gap-1">
          {rest.map((p) =>
            editingPropertyId === p.id ? (
              <div key={p.id} className="w-full">
                <DatabaseCell
                  property={p}
                  value={cells[p.id]}
                  editing
                  onChange={(v) => actions.editCell(row, p.id, v)}
                  onStopEditing={stop}
                />
              </div>
            ) : (
              <Chip
                key={p.id}
                property={p}
                value={cells[p.id]}
                onClick={() =>
                  p.type === 'checkbox' ? !readOnly && actions.editCell(row, p.id, !row.cells[p.id]) : edit(p)
                }
              />
            ),
          )}
        </div>
      )}
      {!readOnly && hovered && (
        <button
          type="button"
          title={deleteLabel}
          className="absolute right-1 top-1 rounded p-0.5 text-ink-400 hover:text-red-600"
          onClick={() => void actions.deleteCard(row)}
          data-testid="kanban-delete-card"
        >
          <Trash2 size={13} />
        </button>
      )}
    </div>
  );
});

/** The first property, then the second to fourth ones that hold a value. */
function cardProperties(properties: readonly Property[], cells: Record<string, unknown>): Property[] {
  const [first, ...others] = properties;
  return first ? [first, ...others.slice(0, 3).filter((p) => !isEmptyCell(cells[p.id]))] : [];
}

function Chip({ property, value, onClick }: { property: Property; value: unknown; onClick(): void }) {
  const base = 'inline-flex max-w-[100px] items-center gap-1 truncate rounded px-1.5 py-0.5 text-[11px] cursor-pointer';
  if (property.type === 'select') {
    const option = findOption(optionsOf(property.config), value);
    if (!option) return null;
    return (
      <span
        className={`${base} font-medium ${optionChipClass(option.color)}`}
        onClick={onClick}
        data-testid="kanban-chip"
      >
        {option.label}
      </span>
    );
  }
  if (property.type === 'checkbox') {
    return (
      <span className={`${base} bg-ink-100 text-ink-600`} onClick={onClick} data-testid="kanban-chip">
        <SquareCheckBig size={11} /> {value ? '✓' : '✗'}
      </span>
    );
  }
  if (property.type === 'date') {
    const text = shortDate(value);
    if (text === null) return null;
    return (
      <span className={`${base} bg-ink-100 text-ink-600`} onClick={onClick} data-testid="kanban-chip">
        <Calendar size={11} /> {text}
      </span>
    );
  }
  return (
    <span className={`${base} bg-ink-100 text-ink-600`} onClick={onClick} data-testid="kanban-chip">
      <PropertyTypeIcon type={property.type} size={11} /> <span className="truncate">{chipText(value)}</span>
    </span>
  );
}
