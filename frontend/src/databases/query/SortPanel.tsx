// The sort panel: edits a copy of the view's sorts; Apply or a click outside hands them on.
import { useTranslation } from 'react-i18next';
import type { Property, RowSort } from '../../api';
import { newSort } from './filterRules';
import { propertyTypeGlyph } from '../cells/propertyTypes';
import { DraftListFooter, RemoveLineButton, useDraftList } from './draftList';

export interface SortPanelProps {
  properties: Property[];
  sorts: RowSort[];
  onSortsChange(sorts: RowSort[]): void;
  onClose(): void;
}

const selectClass = 'rounded border border-ink-200 bg-white px-1.5 py-1 text-xs text-ink-700';

export function SortPanel({ properties, sorts, onSortsChange, onClose }: SortPanelProps) {
  const { t } = useTranslation('database');
  const { draft, ref, apply, update, remove, add } = useDraftList(sorts, (draft: RowSort[]) => {
    onSortsChange(draft);
    onClose();
  });
  return (
    <div
      ref={ref}
      className="w-[288px] rounded-lg border border-ink-200 bg-white p-3 shadow-elevated"
      data-testid="sort-panel"
    >
      <div className="mb-2 text-sm font-semibold text-ink-800">{t('sort')}</div>
      {draft.length === 0 && <p className="py-2 text-xs text-ink-500">{t('noSortsApplied')}</p>}
      {draft.map((sort, i) => (
        <div key={i} className="mb-1.5 flex items-center gap-1.5" data-testid="sort-line">
          <span className="w-4 text-xs text-ink-400">{i + 1}.</span>
          <select
            className={`${selectClass} min-w-0 flex-1`}
            value={sort.property_id}
            onChange={(e) => update(i, { ...sort, property_id: e.target.value })}
            aria-label="Property"
          >
            {properties.map((p) => (
              <option key={p.id} value={p.id}>
                {propertyTypeGlyph(p.type)} {p.name}
              </option>
            ))}
          </select>
          <select
            className={selectClass}
            value={sort.direction}
            onChange={(e) => update(i, { ...sort, direction: e.target.value === 'desc' ? 'desc' : 'asc' })}
            aria-label="Direction"
          >
            <option value="asc">{t('sortPanel.dirAsc')}</option>
            <option value="desc">{t('sortPanel.dirDesc')}</option>
          </select>
          <RemoveLineButton title={t('sortPanel.removeSort')} onClick={() => remove(i)} />
        </div>
      ))}
      <DraftListFooter
        addLabel={t('addSort')}
        applyLabel={t('apply')}
        onAdd={() => add(newSort(properties, draft))}
        onApply={apply}
      />
    </div>
  );
}
