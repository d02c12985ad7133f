// The pop-up menu of a column header.
import {
  ArrowDown,
  ArrowUp,
  ChevronRight,
  EyeOff,
  Eye,
  Pencil,
  Settings2,
  Trash2,
  ArrowLeftToLine,
  ArrowRightToLine,
  Shapes,
} from 'lucide-react';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import type { Property } from '../../../api';
import { InlineRename } from './InlineRename';
import { PROPERTY_TYPES } from '../../cells/propertyTypes';
import { usePopoverClose } from '../../usePopoverClose';

export interface ColumnMenuProps {
  property: Property;
  at: { left: number; top: number };
  hidden: boolean;
  isLast: boolean;
  onRename(name: string): Promise<void>;
  onEdit(): void;
  onChangeType(type: string): void;
  onSort(direction: 'asc' | 'desc'): void;
  onInsert(side: 'left' | 'right'): void;
  onToggleHidden(): void;
  onDelete(): void;
  onClose(): void;
}

const MENU_MIN_WIDTH = 192;

/** Kept 200 px from the window's right edge and 340 px from its bottom. */
export function menuPosition(
  anchor: { left: number; bottom: number },
  viewport: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(anchor.left, viewport.width - 200)),
    top: Math.max(0, Math.min(anchor.bottom, viewport.height - 340)),
  };
}

export function ColumnMenu(props: ColumnMenuProps) {
  const { property, at, hidden, isLast, onClose } = props;
  const { t } = useTranslation('database');
  // While the name is edited, its field keeps Escape as its cancel, which closes the menu too.
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  const [renaming, setRenaming] = useState(false);
  const [types, setTypes] = useState(false);
  const item =
    'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-50 disabled:cursor-not-allowed disabled:opacity-50';
  const run = (fn: () => void) => () => {
    onClose();
    fn();
  };
  // On the body: a table header clips nothing here, but a transformed or scrolling ancestor would.
  return createPortal(
    <div
      ref={ref}
      role="menu"
      className="fixed z-50 rounded-lg border border-ink-200 bg-white p-1 shadow-elevated"
      style={{ left: at.left, top: at.top, minWidth: MENU_MIN_WIDTH }}
      data-testid="column-menu"
    >
      <div className="flex items-center gap-1 px-2 py-1">
        {renaming ? (
          <InlineRename
            value={property.name}
            onConfirm={(name) => {
              const trimmed = name.trim();
              if (trimmed === '' || trimmed === property.name) setRenaming(false);
              else void props.onRename(trimmed).finally(onClose);
            }}
            onCancel={onClose}
          />
        ) : (
          <>
            <span className="min-w-0 flex-1 truncate text-sm font-medium text-ink-800">{property.name}</span>
            <button
              type="button"
              className="rounded p-1 text-ink-400 hover:bg-ink-100"
              title={t('table.rename')}
              onClick={() => setRenaming(true)}
            >
              <Pencil size={12} />
            </button>
          </>
        )}
      </div>
      <button type="button" role="menuitem" className={item} onClick={run(props.onEdit)}>
        <Settings2 size={14} /> Edit property…
      </button>
      <div className="relative">
        <button type="button" role="menuitem" className={item} onClick={() => setTypes(!types)}>
          <Shapes size={14} /> Change type <ChevronRight size={14} className="ml-auto" />
        </button>
        {types && (
          <div
            className="absolute left-full top-0 ml-1 w-44 rounded-lg border border-ink-200 bg-white p-1 shadow-elevated"
            data-testid="type-submenu"
          >
            {PROPERTY_TYPES.map((info) => (
              <button
                key={info.type}
                type="button"
                className={item}
                onClick={run(() => info.type !== property.type && props.onChangeType(info.type))}
              >
                <span className="w-5 text-center text-ink-400">{info.glyph}</span>
                {info.label}
                {info.type === property.type && <span className="ml-auto text-indigo-600">✓</span>}
              </button>
            ))}
          </div>
        )}
      </div>
      <button type="button" role="menuitem" className={item} onClick={run(() => props.onSort('asc'))}>
        <ArrowUp size={14} /> Sort ascending
      </button>
      <button type="button" role="menuitem" className={item} onClick={run(() => props.onSort('desc'))}>
        <ArrowDown size={14} /> Sort descending
      </button>
      <button type="button" role="menuitem" className={item} onClick={run(() => props.onInsert('left'))}>
        <ArrowLeftToLine size={14} /> Insert column left
      </button>
      <button type="button" role="menuitem" className={item} onClick={run(() => props.onInsert('right'))}>
        <ArrowRightToLine size={14} /> Insert column right
      </button>
      <button type="button" role="menuitem" className={item} onClick={run(props.onToggleHidden)}>
        {hidden ? <Eye size={14} /> : <EyeOff size={14} />} {hidden ? 'Show column' : 'Hide column'}
      </button>
      <button
        type="button"
        role="menuitem"
        className={`${item} text-red-600`}
        disabled={isLast}
        title={isLast ? t('table.cannotDeleteLastProperty') : undefined}
        onClick={run(props.onDelete)}
      >
        <Trash2 size={14} /> Delete column
      </button>
    </div>,
    document.body,
  );
}
