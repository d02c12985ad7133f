// The menu of view kinds under the "+" of the view tabs.
import { useTranslation } from 'react-i18next';
import { usePopoverClose } from '../usePopoverClose';
import { VIEW_KINDS } from './viewKinds';

export function AddViewMenu({ onChoose, onClose }: { onChoose(type: string): void; onClose(): void }) {
  const { t } = useTranslation('database');
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  return (
    <div
      ref={ref}
      role="menu"
      className="w-44 rounded-lg border border-ink-200 bg-white p-1 shadow-elevated"
      data-testid="add-view-menu"
    >
      {VIEW_KINDS.map(({ type, labelKey, icon: Icon }) => (
        <button
          key={type}
          type="button"
          role="menuitem"
          className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-50"
          onClick={() => {
            onClose();
            onChoose(type);
          }}
        >
          <Icon size={14} className="text-ink-400" />
          {t(labelKey)}
        </button>
      ))}
    </div>
  );
}
