// The choice of a page template for an empty page.
import { PAGE_TEMPLATES, type PageTemplate } from './templates';

export function TemplatePicker({ onPick, onClose }: { onPick: (t: PageTemplate) => void; onClose: () => void }) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/30 p-4" onClick={onClose} role="presentation">
      <div className="w-full max-w-xl rounded-xl bg-white p-5 shadow-modal" onClick={(e) => e.stopPropagation()} role="dialog" aria-label="Templates">
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-base font-semibold text-ink-800">Templates</h2>
          <button type="button" className="rounded px-2 py-1 text-sm text-ink-500 hover:bg-ink-100" onClick={onClose} aria-label="Close">✕</button>
        </div>
        <div className="grid grid-cols-2 gap-2">
          {PAGE_TEMPLATES.map((t) => (
            <button
              key={t.id}
              type="button"
              className="flex items-start gap-3 rounded-lg border border-ink-150 p-3 text-left hover:border-ink-300 hover:bg-ink-50"
              onClick={() => onPick(t)}
              data-testid={`template-${t.id}`}
            >
              <span className="text-2xl leading-none">{t.icon}</span>
              <span>
                <span className="block text-sm font-medium text-ink-800">{t.name}</span>
                <span className="block text-xs text-ink-500">{t.description}</span>
              </span>
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
