// The table view's state and actions: the editing cell, pending cell saves, the header sort,
// column widths, column and row moves, columns added, renamed, hidden and deleted.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { apiClient, messageOf, type Database, type JsonObject, type Property, type Row } from '../../../api';
import { flushOnLeave } from '../../../app/flushRegistry';
import { queryKeys } from '../../../app/queryClient';
import { toast } from '../../../stores';
import { computeFormulaCells } from '../../formula/formula';
import { RowSaveQueue, type CellSaveStatus } from '../rowSaveQueue';
import { clampWidth, headerSorted, moveRow, newColumnName, widthsOf, type HeaderSort, type Widths } from './tableRules';

export interface TableViewProps {
  database: Database;
  rows: Row[];
  onDatabaseChange(database: Database): void;
  onRowsChange(rows: Row[]): void;
  hiddenColumns: string[];
  onHiddenColumnsChange(ids: string[]): void;
  pageId?: string | null;
  onSaveStatusChange?(status: CellSaveStatus): void;
  showVerticalSeparators?: boolean;
  readOnly?: boolean;
  /** Saves config keys of the database's first view, merged into the container's current copy. */
  onFirstViewConfigChange?(patch: JsonObject): void;
}

export interface EditingCell {
  rowId: string;
  propertyId: string;
}

export function useTableView(props: TableViewProps) {
  const { database, rows, hiddenColumns, readOnly } = props;
  const { t } = useTranslation('database');
  const queryClient = useQueryClient();
  const latest = useRef(props);
  latest.current = props;

  const [editing, setEditing] = useState<EditingCell | null>(null);
  const [headerSort, setHeaderSort] = useState<HeaderSort | null>(null);
  const [widths, setWidths] = useState<Widths>(() => widthsOf(database.views[0]?.config));
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [saveFailed, setSaveFailed] = useState(false);

  const invalidatePage = useCallback(() => {
    const pageId = latest.current.pageId;
    if (pageId) void queryClient.invalidateQueries({ queryKey: queryKeys.page(pageId) });
  }, [queryClient]);

  // The save queue outlives the table: timers still fire after it is closed.
  const queue = useMemo(
    () =>
      new RowSaveQueue({
        save: (rowId, cells) => apiClient.updateRow(latest.current.database.id, rowId, cells),
        onStatus: (status) => {
          setSaveFailed(status === 'failed');
          latest.current.onSaveStatusChange?.(status);
        },
        onSaved: invalidatePage,
      }),
    [invalidatePage],
  );
  useEffect(() => {
    const flush = () => queue.flush();
    const stop = flushOnLeave(flush);
    return () => {
      stop();
      void flush();
    };
  }, [queue]);

  const columns = useMemo(() => {
    const hidden = new Set(hiddenColumns);
    return database.properties.filter((p) => !hidden.has(p.id));
  }, [database.properties, hiddenColumns]);

  // Computed formula cells per row, until the row or the property list changes.
  const formulaCache = useMemo(() => new WeakMap<Row, Record<string, unknown>>(), [database.properties]);
  const hasFormulas = database.properties.some((p) => p.type === 'formula');
  const cellsOf = useCallback(
    (row: Row): Record<string, unknown> => {
      if (!hasFormulas) return row.cells;
      let cells = formulaCache.get(row);
      if (!cells) {
        cells = computeFormulaCells(database.properties, row);
        formulaCache.set(row, cells);
      }
      return cells;
    },
    [database.properties, formulaCache, hasFormulas],
  );

  const shownRows = useMemo(() => {
    if (!headerSort) return rows;
    const property = database.properties.find((p) => p.id === headerSort.propertyId);
    return property ? headerSorted(rows, property, headerSort.direction, (row) => cellsOf(row)[property.id]) : rows;
  }, [cellsOf, database.properties, headerSort, rows]);

  const changeCell = useCallback(
    (rowId: string, propertyId: string, value: unknown) => {
      const current = latest.current.rows;
      latest.current.onRowsChange(
        current.map((r) => (r.id === rowId ? { ...r, cells: { ...r.cells, [propertyId]: value } } : r)),
      );
      queue.edit(rowId, propertyId, value);
    },
    [queue],
  );

  const widthsRef = useRef(widths);
  const setColumnWidth = useCallback((propertyId: string, width: number) => {
    widthsRef.current = { ...widthsRef.current, [propertyId]: clampWidth(width) };
    setWidths(widthsRef.current);
  }, []);
  const saveWidths = useCallback(
    () => latest.current.onFirstViewConfigChange?.({ property_widths: widthsRef.current }),
    [],
  );

  const replaceDatabase = (database: Database) => latest.current.onDatabaseChange(database);
  const withProperties = (properties: Property[]) => replaceDatabase({ ...latest.current.database, properties });

  const reorderColumns = useCallback(
    async (draggedId: string, targetId: string) => {
      const before = latest.current.database;
      const list = [...before.properties];
      const from = list.findIndex((p) => p.id === draggedId);
      const to = list.findIndex((p) => p.id === targetId);
      if (from < 0 || to < 0 || from === to) return;
      const [moved] = list.splice(from, 1);
      list.splice(to, 0, moved!);
      replaceDatabase({ ...before, properties: list });
      try {
        await apiClient.reorderProperties(
          before.id,
          list.map((p) => p.id),
        );
      } catch {
        replaceDatabase({ ...latest.current.database, properties: before.properties });
        toast.error(t('table.failedToReorderColumns'));
      }
    },
    [t],
  );

  const dropRow = useCallback(
    (draggedId: string, targetId: string) => {
      const loaded = latest.current.rows;
      const from = loaded.findIndex((r) => r.id === draggedId);
      // While the header sort is set the drop index counts the sorted display; the move is made in loaded order.
      const shownIndex = shownRows.findIndex((r) => r.id === targetId);
      const target = shownRows[shownIndex];
      const to = target ? loaded.findIndex((r) => r.id === target.id) : -1;
      const move = moveRow(loaded, from, to);
      if (!move) return;
      latest.current.onRowsChange(move.rows);
      const dbId = latest.current.database.id;
      for (const { rowId, position } of move.positions) apiClient.updateRow(dbId, rowId, {}, position).catch(() => {});
    },
    [shownRows],
  );

  const addRow = useCallback(async () => {
    const status = latest.current.onSaveStatusChange;
    status?.('saving');
    try {
      const row = await apiClient.createRow(latest.current.database.id);
      latest.current.onRowsChange([...latest.current.rows, row]);
      invalidatePage();
      status?.('saved');
      const first = latest.current.database.properties[0];
      if (first) setTimeout(() => setEditing({ rowId: row.id, propertyId: first.id }), 50);
    } catch (error) {
      status?.('failed');
      toast.error(messageOf(error) || t('table.failedToAddRow'));
    }
  }, [invalidatePage, t]);

  const deleteRow = useCallback(
    async (rowId: string) => {
      try {
        await apiClient.deleteRow(latest.current.database.id, rowId);
        latest.current.onRowsChange(latest.current.rows.filter((r) => r.id !== rowId));
        invalidatePage();
      } catch (error) {
        toast.error(messageOf(error) || t('table.failedToDeleteRow'));
      }
    },
    [invalidatePage, t],
  );

  const addColumn = useCallback(
    async (insert?: { besideId: string; side: 'left' | 'right' }) => {
      const db = latest.current.database;
      try {
        const property = await apiClient.createProperty(db.id, {
          name: newColumnName(db.properties.length),
          type: 'text',
        });
        const current = latest.current.database.properties;
        let list = [...current, property];
        if (insert) {
          const at = current.findIndex((p) => p.id === insert.besideId);
          list = [...current];
          list.splice(insert.side === 'left' ? Math.max(0, at) : at + 1, 0, property);
          apiClient
            .reorderProperties(
              db.id,
              list.map((p) => p.id),
            )
            .catch(() => {});
        }
        withProperties(list);
        setRenamingId(property.id);
      } catch (error) {
        toast.error(messageOf(error) || t(insert ? 'table.failedToAddColumn' : 'table.failedToAddProperty'));
      }
    },
    [t],
  );

  /** Saves a trimmed, non-empty, changed name; the header rename and the menu rename differ only in their failure text. */
  const renameColumn = useCallback(
    async (propertyId: string, name: string, failureKey: string) => {
      const property = latest.current.database.properties.find((p) => p.id === propertyId);
      const trimmed = name.trim();
      if (!property || trimmed === '' || trimmed === property.name) return;
      try {
        const updated = await apiClient.updateProperty(latest.current.database.id, propertyId, { name: trimmed });
        withProperties(latest.current.database.properties.map((p) => (p.id === propertyId ? { ...p, ...updated } : p)));
      } catch {
        toast.error(t(failureKey));
      }
    },
    [t],
  );

  const deleteColumn = useCallback(
    async (property: Property) => {
      if (latest.current.database.properties.length <= 1) {
        toast.error(t('table.cannotDeleteLastProperty'));
        return;
      }
      try {
        await apiClient.deleteProperty(latest.current.database.id, property.id);
        withProperties(latest.current.database.properties.filter((p) => p.id !== property.id));
        toast.info(t('table.columnDeleted', { name: property.name }));
      } catch {
        toast.error(t('table.failedToDeleteColumn'));
      }
    },
    [t],
  );

  const toggleHidden = useCallback((propertyId: string) => {
    const hidden = latest.current.hiddenColumns;
    latest.current.onHiddenColumnsChange(
      hidden.includes(propertyId) ? hidden.filter((id) => id !== propertyId) : [...hidden, propertyId],
    );
  }, []);

  const replaceProperty = useCallback(
    (property: Property) =>
      withProperties(latest.current.database.properties.map((p) => (p.id === property.id ? property : p))),
    [],
  );
  const removeProperty = useCallback(
    (propertyId: string) => withProperties(latest.current.database.properties.filter((p) => p.id !== propertyId)),
    [],
  );

  return {
    t,
    readOnly: !!readOnly,
    columns,
    shownRows,
    cellsOf,
    editing,
    setEditing: readOnly ? () => {} : setEditing,
    headerSort,
    setHeaderSort,
    widths,
    setColumnWidth,
    saveWidths,
    renamingId,
    setRenamingId,
    saveFailed,
    changeCell,
    reorderColumns,
    dropRow,
    addRow,
    deleteRow,
    addColumn,
    renameColumn,
    deleteColumn,
    toggleHidden,
    replaceProperty,
    removeProperty,
  };
}
