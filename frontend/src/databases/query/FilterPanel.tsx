// The filter panel: edits a copy of the view's filters and operator; Apply or a click outside hands them on.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Property, RowFilter } from '../../api';
import { optionsOf } from '../cells/cellValues';
import {
  newFilter,
  numberFilterValue,
  operatorNeedsValue,
  operatorsFor,
  withOperator,
  withProperty,
} from './filterRules';
import { DraftListFooter, RemoveLineButton, useDraftList } from './draftList';

export interface FilterPanelProps {
  properties: Property[];
  filters: RowFilter[];
  filterOp: 'and' | 'or';
  onFiltersChange(filters: RowFilter[], filterOp: 'and' | 'or'): void;
  onClose(): void;
}

const selectClass = 'rounded border border-ink-200 bg-white px-1.5 py-1 text-xs text-ink-700';

export function FilterPanel({ properties, filters, filterOp, onFiltersChange, onClose }: FilterPanelProps) {
  const { t } = useTranslation('database');
  const [op, setOp] = useState(filterOp);
  const { draft, ref, apply, update, remove, add } = useDraftList(filters, (draft: RowFilter[]) => {
    onFiltersChange(draft, op);
    onClose();
  });

  return (
    <div
      ref={ref}
      className="w-[440px] rounded-lg border border-ink-200 bg-white p-3 shadow-elevated"
      data-testid="filter-panel"
    >
      <div className="mb-2 flex items-center justify-between">
        <span className="text-sm font-semibold text-ink-800">{t('filter')}</span>
        {draft.length > 1 && (
          <select
            className={selectClass}
            value={op}
            onChange={(e) => setOp(e.target.value === 'or' ? 'or' : 'and')}
            data-testid="filter-operator"
          >
            <option value="and">{t('filterCondition.allConditions')}</option>
            <option value="or">{t('filterCondition.anyCondition')}</option>
          </select>
        )}
      </div>
      {draft.length === 0 && <p className="py-2 text-xs text-ink-500">{t('noFiltersApplied')}</p>}
      {draft.map((filter, i) => {
        const property = properties.find((p) => p.id === filter.property_id) ?? properties[0];
        if (!property) return null;
        return (
          <div key={i} className="mb-1.5 flex items-center gap-1.5" data-testid="filter-line">
            <select
              className={`${selectClass} max-w-[120px]`}
              value={property.id}
              onChange={(e) =>
                update(i, withProperty(filter, properties.find((p) => p.id === e.target.value) ?? property))
              }
              aria-label="Property"
            >
              {properties.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
            <select
              className={`${selectClass} max-w-[130px]`}
              value={filter.operator}
              onChange={(e) => update(i, withOperator(filter, e.target.value))}
              aria-label="Operator"
            >
              {operatorsFor(property).map((o) => (
                <option key={o.operator} value={o.operator}>
                  {o.label}
                </option>
              ))}
            </select>
            {operatorNeedsValue(filter.operator) && (
              <ValueEditor
                property={property}
                value={filter.value}
                onChange={(value) => update(i, { ...filter, value })}
              />
            )}
            <RemoveLineButton className="ml-auto" title={t('filterCondition.removeFilter')} onClick={() => remove(i)} />
          </div>
        );
      })}
      <DraftListFooter
        addLabel={t('addFilter')}
        applyLabel={t('apply')}
        onAdd={() => add(newFilter(properties))}
        onApply={apply}
      />
    </div>
  );
}

function ValueEditor({
  property,
  value,
  onChange,
}: {
  property: Property;
  value: unknown;
  onChange(value: unknown): void;
}) {
  const { t } = useTranslation('database');
  const text = typeof value === 'string' || typeof value === 'number' ? String(value) : '';
  switch (property.type) {
    case 'select':
    case 'multi_select':
      return (
        <select
          className={`${selectClass} min-w-0 flex-1`}
          value={text}
          onChange={(e) => onChange(e.target.value)}
          aria-label="Value"
        >
          <option value="">{t('filterCondition.choose')}</option>
          {optionsOf(property.config).map((o) => (
            <option key={o.id} value={o.id}>
              {o.label}
            </option>
          ))}
        </select>
      );
    case 'number':
      return (
        <input
          type="number"
          className={`${selectClass} min-w-0 flex-1`}
          placeholder={t('filterCondition.valuePlaceholder')}
          value={text}
          onChange={(e) => onChange(numberFilterValue(e.target.value))}
          aria-label="Value"
        />
      );
    case 'date':
      return (
        <input
          type="date"
          className={`${selectClass} min-w-0 flex-1`}
          value={text}
          onChange={(e) => onChange(e.target.value)}
          aria-label="Value"
        />
      );
    case 'checkbox':
      return null;
    default:
      return (
        <input
          type="text"
          className={`${selectClass} min-w-0 flex-1`}
          placeholder={t('filterCondition.valuePlaceholder')}
          value={text}
          onChange={(e) => onChange(e.target.value)}
          aria-label="Value"
        />
      );
  }
}
