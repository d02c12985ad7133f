// Which columns the table and the list show; the hidden list is the container's and never saved.
import { useTranslation } from 'react-i18next';
import type { Database } from '../../api';
import { CheckboxBox } from '../cells/CellDisplay';
import { PropertyTypeIcon } from '../cells/PropertyTypeIcon';
import { usePopoverClose } from '../usePopoverClose';

export interface ColumnVisibilityMenuProps {
  database: Database;
  hiddenColumns: string[];
  onHiddenColumnsChange(ids: string[]): void;
  onClose(): void;
}

export function ColumnVisibilityMenu({
  database,
  hiddenColumns,
  onHiddenColumnsChange,
  onClose,
}: ColumnVisibilityMenuProps) {
  const { t } = useTranslation('database');
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  const hidden = new Set(hiddenColumns);
  return (
    <div
      ref={ref}
      className="w-[224px] rounded-lg border border-ink-200 bg-white p-2 shadow-elevated"
      data-testid="column-visibility"
    >
      <div className="mb-1 flex items-center justify-between px-1">
        <span className="text-sm font-semibold text-ink-800">{t('columnVisibility.title')}</span>
        <span className="flex gap-1">
          <button
            type="button"
            className="rounded px-1.5 py-0.5 text-xs text-indigo-600 hover:bg-indigo-50"
            onClick={() => onHiddenColumnsChange([])}
          >
            {t('columnVisibility.showAll')}
          </button>
          <button
            type="button"
            className="rounded px-1.5 py-0.5 text-xs text-indigo-600 hover:bg-indigo-50"
            onClick={() => onHiddenColumnsChange(database.properties.map((p) => p.id))}
          >
            {t('columnVisibility.hideAll')}
          </button>
        </span>
      </div>
      {database.properties.map((p) => (
        <button
          key={p.id}
          type="button"
          className="flex w-full items-center gap-2 rounded px-1.5 py-1 text-left text-sm text-ink-700 hover:bg-ink-50"
          onClick={() =>
            onHiddenColumnsChange(
              hidden.has(p.id) ? hiddenColumns.filter((id) => id !== p.id) : [...hiddenColumns, p.id],
            )
          }
          aria-pressed={!hidden.has(p.id)}
        >
          <PropertyTypeIcon type={p.type} className="text-ink-400" />
          <span className="min-w-0 flex-1 truncate">{p.name}</span>
          <CheckboxBox checked={!hidden.has(p.id)} />
        </button>
      ))}
    </div>
  );
}
