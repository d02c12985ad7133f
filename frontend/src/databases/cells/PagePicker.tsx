// The editor of a page cell: linked pages as removable chips, a search over the workspace's
// document pages and a button that creates a page.
import { FileText, Plus, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { FloatingLayer } from '../../components/FloatingLayer';
import { createLabel, pageTitle, pickerChipText } from './pageLinks';
import { usePageLoad } from './usePageLoad';
import { usePagePicker } from './usePagePicker';

export interface PagePickerProps {
  value: unknown;
  onChange(value: unknown): void;
  onStopEditing(): void;
  databasePageId: string | null;
}

// The search field keeps the focus while links are added and removed.
const keepFocus = (e: React.MouseEvent) => e.preventDefault();

function LinkedChip({ pageId, onRemove }: { pageId: string; onRemove(): void }) {
  const text = pickerChipText(usePageLoad(pageId));
  return (
    <span className="inline-flex items-center gap-0.5 rounded bg-ink-100 py-0.5 pl-1.5 pr-0.5 text-xs text-ink-700">
      <span className="max-w-[100px] truncate">{text}</span>
      <button
        type="button"
        aria-label={`Remove ${text}`}
        className="rounded p-0.5 text-ink-400 hover:bg-ink-200 hover:text-ink-700"
        onMouseDown={keepFocus}
        onClick={onRemove}
      >
        <X size={10} aria-hidden="true" />
      </button>
    </span>
  );
}

export function PagePicker({ value, onChange, onStopEditing, databasePageId }: PagePickerProps) {
  const picker = usePagePicker({ value, onChange, databasePageId });
  const input = useRef<HTMLInputElement>(null);
  const [cell, setCell] = useState<HTMLDivElement | null>(null);
  useEffect(() => input.current?.focus(), [cell]);
  return (
    <div ref={setCell}>
      <FloatingLayer anchor={cell} placement="over-start" gap={0}>
        <div className="w-64 rounded-md border border-ink-200 bg-white p-2 shadow-elevated">
          {picker.links.length > 0 && (
            <div className="mb-1.5 flex flex-wrap gap-1">
              {picker.links.map((id) => (
                <LinkedChip key={id} pageId={id} onRemove={() => picker.unlink(id)} />
              ))}
            </div>
          )}
          <input
            ref={input}
            value={picker.search}
            placeholder="Search or create page…"
            className="w-full rounded border border-ink-200 px-2 py-1 text-sm outline-none focus:border-indigo-400"
            onChange={(e) => picker.setSearch(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                picker.linkFirst();
              } else if (e.key === 'Escape') {
                e.preventDefault();
                onStopEditing();
              }
            }}
          />
          <ul className="mt-1 max-h-60 overflow-y-auto">
            {picker.listed.map((page) => (
              <li key={page.id}>
                <button
                  type="button"
                  className="flex w-full items-center gap-2 rounded px-1.5 py-1 text-left text-sm hover:bg-ink-50"
                  onMouseDown={keepFocus}
                  onClick={() => picker.link(page.id)}
                >
                  {page.icon ? (
                    <span className="shrink-0">{page.icon}</span>
                  ) : (
                    <FileText size={14} className="shrink-0 text-ink-400" aria-hidden="true" />
                  )}
                  <span className="truncate">{pageTitle(page)}</span>
                </button>
              </li>
            ))}
          </ul>
          <button
            type="button"
            disabled={!picker.canCreate}
            onMouseDown={keepFocus}
            className="mt-1 flex w-full items-center gap-2 rounded px-1.5 py-1 text-left text-sm text-ink-600 hover:bg-ink-50 disabled:opacity-50"
            onClick={() => void picker.create()}
          >
            <Plus size={14} className="shrink-0" aria-hidden="true" />
            <span className="truncate">{createLabel(picker.search)}</span>
            {databasePageId && <span className="ml-auto shrink-0 text-xs text-ink-400">child of database</span>}
          </button>
          <div className="mt-1 border-t border-ink-100 pt-1 text-right">
            <button
              type="button"
              className="rounded px-2 py-0.5 text-xs font-medium text-indigo-600 hover:bg-indigo-50"
              onClick={onStopEditing}
            >
              Done
            </button>
          </div>
        </div>
      </FloatingLayer>
    </div>
  );
}
