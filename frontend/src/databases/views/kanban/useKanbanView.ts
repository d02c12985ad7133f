// The board's state and actions: columns and their cards, card and column drags, cards added,
// edited and deleted.
import { useCallback, useMemo, useRef, useState, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { Database, JsonObject, Row } from '../../../api';
import {
  COLUMN_DRAG_TYPE,
  NO_VALUE_KEY,
  columnGap,
  columnKey,
  groupCards,
  groupingProperty,
  kanbanColumns,
  keepUnchangedColumns,
  reuseEqualRows,
  moveColumn,
  planCardMove,
  type KanbanColumn,
} from './kanbanRules';
import type { CellSaveStatus } from '../rowSaveQueue';
import { useRevealCount } from './useRevealCount';
import { useViewRows, type RowsUpdate } from '../useViewRows';

export interface KanbanViewProps {
  database: Database;
  rows: Row[];
  onRowsChange(rows: RowsUpdate): void;
  groupByPropertyId: string | null;
  pageId?: string | null;
  onSaveStatusChange?(status: CellSaveStatus): void;
  kanbanColumnOrder: unknown;
  kanbanHideNoStatus: boolean;
  onColumnReorder(order: Array<string | null>): void;
  onHideNoStatusChange?(hidden: boolean): void;
  readOnly?: boolean;
}

export interface DropTarget {
  columnId: string | null;
  index: number;
}

/** The card being dragged and the column it left. */
export interface DraggedCard {
  rowId: string;
  columnId: string | null;
}

export interface EditingCard {
  rowId: string;
  propertyId: string;
}

const CARD_DRAG_TYPE = 'text/x-kanban-card';

export function useKanbanView(props: KanbanViewProps) {
  const { database, rows, groupByPropertyId, kanbanColumnOrder, kanbanHideNoStatus, readOnly } = props;
  const { t } = useTranslation('database');
  const rowActions = useViewRows(props);
  const property = groupingProperty(database.properties, groupByPropertyId);
  const hasSelect = database.properties.some((p) => p.type === 'select');
  const columns = useMemo(
    () => (property ? kanbanColumns(property, kanbanColumnOrder, kanbanHideNoStatus) : []),
    [property, kanbanColumnOrder, kanbanHideNoStatus],
  );
  // Switching to the board reloads its rows: the same rows as new objects must not render every
  // card again, and columns whose cards did not change keep their lists.
  const previousRows = useRef(new Map<string, Row>());
  const stableRows = useMemo(() => {
    const next = reuseEqualRows(previousRows.current, rows);
    previousRows.current = new Map(next.map((row) => [row.id, row]));
    return next;
  }, [rows]);
  const grouped = useRef(new Map<string, Row[]>());
  const cards = useMemo(() => {
    const next = property ? groupCards(stableRows, property) : new Map<string, Row[]>();
    return (grouped.current = keepUnchangedColumns(grouped.current, next));
  }, [stableRows, property]);
  const cardsOf = useCallback((id: string | null) => cards.get(columnKey(id)) ?? [], [cards]);
  const longest = useMemo(() => Math.max(0, ...[...cards.values()].map((list) => list.length)), [cards]);
  const shown = useRevealCount(longest);

  const [dropTarget, setDropTarget] = useState<DropTarget | null>(null);
  const [dragged, setDragged] = useState<DraggedCard | null>(null);
  const [dragColumn, setDragColumn] = useState<number | null>(null);
  const [gap, setGap] = useState<number | null>(null);
  const [editing, setEditing] = useState<EditingCard | null>(null);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<Set<string>>(new Set());
  const dragRef = useRef<{ rowId: string; from: string | null } | null>(null);
  const targetRef = useRef<DropTarget | null>(null);
  const columnRef = useRef<number | null>(null);

  const setTarget = (target: DropTarget | null) => {
    const same =
      target &&
      targetRef.current &&
      target.columnId === targetRef.current.columnId &&
      target.index === targetRef.current.index;
    targetRef.current = target;
    if (!same) setDropTarget(target);
  };

  // Card drags
  const startCardDrag = (event: DragEvent<HTMLElement>, row: Row, from: string | null) => {
    setEditing(null);
    dragRef.current = { rowId: row.id, from };
    setDragged({ rowId: row.id, columnId: from });
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData(CARD_DRAG_TYPE, row.id);
    const card = event.currentTarget;
    event.dataTransfer.setDragImage(card, card.offsetWidth / 2, 20);
  };

  const overCard = (event: DragEvent<HTMLElement>, columnId: string | null, index: number) => {
    if (!dragRef.current) return;
    event.preventDefault();
    event.stopPropagation();
    const rect = event.currentTarget.getBoundingClientRect();
    setTarget({ columnId, index: event.clientY < rect.top + rect.height / 2 ? index : index + 1 });
  };

  const overColumn = (event: DragEvent<HTMLElement>, columnId: string | null) => {
    if (!dragRef.current) return;
    event.preventDefault();
    if (targetRef.current?.columnId === columnId) return;
    setTarget({ columnId, index: cardsOf(columnId).length });
  };

  const endCardDrag = () => {
    dragRef.current = null;
    setDragged(null);
    setTarget(null);
  };

  const dropCard = (event: DragEvent<HTMLElement>) => {
    const drag = dragRef.current;
    const target = targetRef.current;
    if (!drag) return;
    event.preventDefault();
    endCardDrag();
    if (!target || !property) return;
    const row = rows.find((r) => r.id === drag.rowId);
    if (!row) return;
    const move = planCardMove(row, property, target, cardsOf(target.columnId));
    if (!move) return;
    const next: Row = {
      ...row,
      cells: { ...row.cells, [property.id]: move.value } as JsonObject,
      position: move.position,
    };
    void rowActions.update(row, next, move.cells, {
      position: move.position,
      putBack: true,
      failure: t('kanban.failedToMoveCard'),
    });
  };

  // Column drags
  const startColumnDrag = (event: DragEvent<HTMLElement>, index: number, column: HTMLElement | null) => {
    event.stopPropagation();
    columnRef.current = index;
    setDragColumn(index);
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData(COLUMN_DRAG_TYPE, columns[index]!.id ?? NO_VALUE_KEY);
    if (column) event.dataTransfer.setDragImage(column, column.offsetWidth / 2, 20);
  };

  const overBoard = (event: DragEvent<HTMLElement>, middles: () => number[]) => {
    if (columnRef.current === null) return;
    event.preventDefault();
    const next = columnGap(middles(), event.clientX);
    if (next !== gap) setGap(next);
  };

  const endColumnDrag = () => {
    columnRef.current = null;
    setDragColumn(null);
    setGap(null);
  };

  const dropColumn = (event: DragEvent<HTMLElement>) => {
    const s = columnRef.current;
    const t = gap;
    if (s === null) return;
    event.preventDefault();
    endColumnDrag();
    if (t === null) return;
    const order = moveColumn(columns, s, t, kanbanHideNoStatus);
    if (order) props.onColumnReorder(order);
  };

  // Cards added, edited, deleted
  const addCard = async (column: KanbanColumn) => {
    if (creating || !property) return;
    setCreating(true);
    await rowActions.create(column.id === null ? undefined : { [property.id]: column.id }, t('kanban.failedToAddCard'));
    setCreating(false);
  };

  const editCell = (row: Row, propertyId: string, value: unknown) => {
    const next: Row = { ...row, cells: { ...row.cells, [propertyId]: value } as JsonObject };
    void rowActions.update(row, next, { [propertyId]: value } as JsonObject, {
      putBack: false,
      failure: t('kanban.failedToUpdateCard'),
    });
  };

  const deleteCard = async (row: Row) => {
    setDeleting((s) => new Set(s).add(row.id));
    await rowActions.remove(row, t('kanban.failedToDeleteRow'));
    setDeleting((s) => {
      const next = new Set(s);
      next.delete(row.id);
      return next;
    });
  };

  // Cards and columns get one stable set of actions, so a moving drop target repaints only the
  // columns it touches, not every card of the board.
  const impl = {
    startCardDrag,
    overCard,
    overColumn,
    dropCard,
    endCardDrag,
    startColumnDrag,
    endColumnDrag,
    addCard,
    editCell,
    deleteCard,
    setEditing,
  };
  const live = useRef(impl);
  live.current = impl;
  const actions = useMemo(
    () =>
      Object.fromEntries(
        Object.keys(impl).map((name) => [
          name,
          (...args: unknown[]) => (live.current[name as keyof typeof impl] as (...a: unknown[]) => unknown)(...args),
        ]),
      ) as typeof impl,
    [],
  );

  return {
    t,
    readOnly: !!readOnly,
    properties: database.properties,
    property,
    hasSelect,
    columns,
    cardsOf,
    shown,
    dropTarget,
    dragged,
    dragColumn,
    gap,
    editing,
    creating,
    deleting,
    actions,
    overBoard,
    dropColumn,
  };
}

export type KanbanState = ReturnType<typeof useKanbanView>;
export type KanbanActions = KanbanState['actions'];
