// The kanban view's "Group by" menu: none, or one of the select properties.
import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { Property } from '../../api';
import { PropertyTypeIcon } from '../cells/PropertyTypeIcon';
import { usePopoverClose } from '../usePopoverClose';

export interface GroupByMenuProps {
  properties: Property[];
  groupByPropertyId: string | null;
  onChange(id: string | null): void;
  onClose(): void;
}

export function GroupByMenu({ properties, groupByPropertyId, onChange, onClose }: GroupByMenuProps) {
  const { t } = useTranslation('database');
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  const selects = properties.filter((p) => p.type === 'select');
  const choose = (id: string | null) => {
    onChange(id);
    onClose();
  };
  const item = 'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-50';
  return (
    <div
      ref={ref}
      role="menu"
      className="w-52 rounded-lg border border-ink-200 bg-white p-1 shadow-elevated"
      data-testid="group-by-menu"
    >
      <div className="px-2 py-1 text-xs font-semibold text-ink-500">{t('kanban.groupBy')}</div>
      <button type="button" role="menuitem" className={item} onClick={() => choose(null)}>
        <span className="flex-1">{t('groupBySelector.none')}</span>
        {groupByPropertyId === null && <Check size={14} className="text-indigo-600" />}
      </button>
      {selects.map((p) => (
        <button key={p.id} type="button" role="menuitem" className={item} onClick={() => choose(p.id)}>
          <PropertyTypeIcon type={p.type} size={14} className="text-ink-400" />
          <span className="flex-1 truncate">{p.name}</span>
          {groupByPropertyId === p.id && <Check size={14} className="text-indigo-600" />}
        </button>
      ))}
      {selects.length === 0 && (
        <div className="px-2 py-1.5 text-xs text-ink-500">{t('groupBySelector.addSelectFirst')}</div>
      )}
    </div>
  );
}
