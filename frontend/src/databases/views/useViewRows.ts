// Row changes of the board and the calendar: shown at once, sent through the shared client, the
// page query invalidated and "saving"/"saved" reported; a failure toasts and, where asked, puts
// the row back as it was.
import { useCallback, useRef } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { apiClient, type Database, type JsonObject, type Row } from '../../api';
import { queryKeys } from '../../app/queryClient';
import { toast } from '../../stores';
import type { CellSaveStatus } from './rowSaveQueue';

export type RowsUpdate = Row[] | ((rows: Row[]) => Row[]);

export interface ViewRowsProps {
  database: Database;
  onRowsChange(rows: RowsUpdate): void;
  pageId?: string | null;
  onSaveStatusChange?(status: CellSaveStatus): void;
}

const replaceRow = (row: Row) => (rows: Row[]) => rows.map((r) => (r.id === row.id ? row : r));

export function useViewRows(props: ViewRowsProps) {
  const queryClient = useQueryClient();
  const latest = useRef(props);
  latest.current = props;

  const succeeded = useCallback(() => {
    const pageId = latest.current.pageId;
    if (pageId) void queryClient.invalidateQueries({ queryKey: queryKeys.page(pageId) });
    latest.current.onSaveStatusChange?.('saved');
  }, [queryClient]);

  /** Creates a row with these cells and appends it; null when it failed (after the toast). */
  const create = useCallback(
    async (cells: JsonObject | undefined, failure: string): Promise<Row | null> => {
      const { database, onRowsChange, onSaveStatusChange } = latest.current;
      onSaveStatusChange?.('saving');
      try {
        const row = await apiClient.createRow(database.id, cells);
        onRowsChange((rows) => [...rows, row]);
        succeeded();
        return row;
      } catch {
        onSaveStatusChange?.('failed');
        toast.error(failure);
        return null;
      }
    },
    [succeeded],
  );

  /**
   * Shows `next` at once and sends `cells` (and the position when given). The reply replaces the
   * row; on failure the row is put back when `putBack` is set, else the new value stays on screen.
   */
  const update = useCallback(
    async (
      before: Row,
      next: Row,
      cells: JsonObject,
      options: { position?: number; putBack: boolean; failure: string },
    ): Promise<boolean> => {
      const { database, onRowsChange, onSaveStatusChange } = latest.current;
      onRowsChange(replaceRow(next));
      onSaveStatusChange?.('saving');
      try {
        const saved = await apiClient.updateRow(database.id, before.id, cells, options.position);
        if (saved) latest.current.onRowsChange(replaceRow(saved));
        succeeded();
        return true;
      } catch {
        if (options.putBack) latest.current.onRowsChange(replaceRow(before));
        latest.current.onSaveStatusChange?.('failed');
        toast.error(options.failure);
        return false;
      }
    },
    [succeeded],
  );

  const remove = useCallback(
    async (row: Row, failure: string): Promise<boolean> => {
      const { database, onSaveStatusChange } = latest.current;
      onSaveStatusChange?.('saving');
      try {
        await apiClient.deleteRow(database.id, row.id);
        latest.current.onRowsChange((rows) => rows.filter((r) => r.id !== row.id));
        succeeded();
        return true;
      } catch {
        latest.current.onSaveStatusChange?.('failed');
        toast.error(failure);
        return false;
      }
    },
    [succeeded],
  );

  return { create, update, remove };
}
