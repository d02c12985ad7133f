// The list view: one line per row with its first properties; rows can be added and deleted.
import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { apiClient, messageOf, type Database, type Row } from '../../../api';
import { queryKeys } from '../../../app/queryClient';
import { toast } from '../../../stores';
import { chosenOptions } from '../../cells/cellRules';
import type { CellSaveStatus } from '../rowSaveQueue';
import { OptionChip } from '../../cells/OptionChip';
import { PropertyTypeIcon } from '../../cells/PropertyTypeIcon';
import { cellSummaryText } from '../table/tableRules';

export interface ListViewProps {
  database: Database;
  rows: Row[];
  onRowsChange(rows: Row[]): void;
  hiddenColumns: string[];
  pageId?: string | null;
  onSaveStatusChange?(status: CellSaveStatus): void;
  readOnly?: boolean;
}

export function ListView({
  database,
  rows,
  onRowsChange,
  hiddenColumns,
  pageId,
  onSaveStatusChange,
  readOnly,
}: ListViewProps) {
  const { t } = useTranslation('database');
  const queryClient = useQueryClient();
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<Set<string>>(new Set());
  const visible = database.properties.filter((p) => !hiddenColumns.includes(p.id));
  const invalidate = () => pageId && void queryClient.invalidateQueries({ queryKey: queryKeys.page(pageId) });

  if (visible.length === 0)
    return (
      <p className="p-6 text-sm text-ink-500" data-testid="list-view">
        No visible columns.
      </p>
    );
  const [titleProperty, ...rest] = visible;
  const others = rest.slice(0, 4);

  const remove = async (row: Row) => {
    setDeleting((s) => new Set(s).add(row.id));
    try {
      await apiClient.deleteRow(database.id, row.id);
      onRowsChange(rows.filter((r) => r.id !== row.id));
      invalidate();
    } catch {
      toast.error(t('list.failedToDeleteRow'));
    } finally {
      setDeleting((s) => {
        const next = new Set(s);
        next.delete(row.id);
        return next;
      });
    }
  };

  const add = async () => {
    setCreating(true);
    onSaveStatusChange?.('saving');
    try {
      const row = await apiClient.createRow(database.id);
      onRowsChange([...rows, row]);
      invalidate();
      onSaveStatusChange?.('saved');
    } catch (error) {
      onSaveStatusChange?.('failed');
      toast.error(messageOf(error) || t('list.failedToAddRow'));
    } finally {
      setCreating(false);
    }
  };

  // One grid for the header and the rows, the delete button's room included, so headers stand
  // over their values; a narrow window scrolls sideways rather than cutting values to a letter.
  // Every line is as wide as the columns' least widths add up to, never as its own content: a long
  // value is cut in its column instead of widening its line and pushing its neighbours aside.
  const gaps = others.length + 1;
  const grid = {
    gridTemplateColumns: `224px repeat(${others.length}, minmax(120px, 1fr)) 28px`,
    minWidth: `${224 + others.length * 120 + 28 + gaps * 12 + 24}px`,
  };
  const line = 'grid items-center gap-3 px-3 py-1.5';
  return (
    <div className="h-full overflow-auto" data-testid="list-view">
      <div
        className={`${line} sticky top-0 z-10 border-b border-ink-200 bg-white text-[11px] font-semibold uppercase text-ink-500`}
        style={grid}
      >
        <span className="truncate">{titleProperty!.name || 'Name'}</span>
        {others.map((p) => (
          <span key={p.id} className="flex min-w-0 items-center gap-1 truncate" data-testid="list-header-cell">
            <PropertyTypeIcon type={p.type} size={12} className="shrink-0" /> <span className="truncate">{p.name}</span>
          </span>
        ))}
        <span />
      </div>
      {rows.length === 0 && <p className="p-6 text-sm text-ink-500">No rows yet. Click "+ New row" to add one.</p>}
      {rows.map((row) => (
        <div
          key={row.id}
          className={`${line} group border-b border-ink-100 text-sm hover:bg-ink-50 ${deleting.has(row.id) ? 'opacity-50' : ''}`}
          style={grid}
          data-testid="list-row"
        >
          <span className="truncate text-ink-800">
            {cellSummaryText(titleProperty!, row.cells[titleProperty!.id]) ?? 'Untitled'}
          </span>
          {others.map((p) => (
            <span key={p.id} className="flex min-w-0 items-center gap-1 truncate text-ink-600" data-testid="list-cell">
              <ListCell property={p} value={row.cells[p.id]} />
            </span>
          ))}
          {readOnly ? (
            <span />
          ) : (
            <button
              type="button"
              className="invisible rounded p-1 text-ink-400 hover:text-red-600 group-hover:visible"
              title={t('list.deleteRow')}
              onClick={() => void remove(row)}
              data-testid="list-delete-row"
            >
              <Trash2 size={14} />
            </button>
          )}
        </div>
      ))}
      {!readOnly && (
        <button
          type="button"
          className="m-2 rounded px-2 py-1 text-sm text-ink-500 hover:bg-ink-100 disabled:opacity-50"
          disabled={creating}
          onClick={() => void add()}
          data-testid="list-new-row"
        >
          + New row
        </button>
      )}
    </div>
  );
}

function ListCell({ property, value }: { property: Database['properties'][number]; value: unknown }) {
  if (property.type === 'select' || property.type === 'multi_select') {
    const chosen = chosenOptions(value, property.config).slice(0, property.type === 'select' ? 1 : 3);
    return (
      <>
        {chosen.map((o) => (
          <OptionChip key={o.id} option={o} />
        ))}
      </>
    );
  }
  const text = cellSummaryText(property, value);
  if (text === null) return null;
  return (
    <>
      <PropertyTypeIcon type={property.type} size={12} className="shrink-0 text-ink-400" />{' '}
      <span className="truncate">{text}</span>
    </>
  );
}
