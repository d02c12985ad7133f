// The keyboard-shortcut reference dialog.
import { X } from 'lucide-react';
import { keyCaps } from './shortcutKeys';
import { shortcutGroups } from './shortcutTable';

const cap =
  'inline-flex min-w-[22px] items-center justify-center rounded border border-ink-200 bg-ink-50 px-1.5 py-0.5 font-mono text-[11px] text-ink-600';

export function ShortcutReference({ onClose }: { onClose(): void }) {
  const groups = shortcutGroups();
  return (
    <div className="fixed inset-0 z-[55] flex items-center justify-center p-4" data-testid="shortcut-reference">
      <div className="absolute inset-0 bg-black/30 backdrop-blur-sm" onClick={onClose} />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="shortcuts-title"
        className="relative flex max-h-[85vh] w-full max-w-3xl flex-col rounded-2xl bg-white shadow-modal"
      >
        <div className="flex items-center justify-between border-b border-ink-100 px-5 py-3">
          <h2 id="shortcuts-title" className="font-semibold text-ink-900">
            Keyboard Shortcuts
          </h2>
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="rounded p-1 text-ink-400 hover:bg-ink-100"
          >
            <X size={16} />
          </button>
        </div>
        <div className="custom-scroll grid gap-x-8 gap-y-5 overflow-y-auto px-5 py-4 md:grid-cols-2">
          {groups.map((g) => (
            <section key={g.title}>
              <h3 className="mb-2 text-xs font-semibold uppercase tracking-wide text-ink-400">{g.title}</h3>
              {g.items.map((s) => (
                <div
                  key={`${g.title}-${s.label}`}
                  className="flex items-center justify-between py-1 text-sm text-ink-700"
                >
                  <span>{s.label}</span>
                  <span className="flex gap-1">
                    {s.keys.map((k) => (
                      <kbd key={k} className={cap}>
                        {k}
                      </kbd>
                    ))}
                  </span>
                </div>
              ))}
            </section>
          ))}
        </div>
        <div className="border-t border-ink-100 px-5 py-2.5 text-center text-xs text-ink-400">
          Press{' '}
          {keyCaps('toggleShortcuts').map((k) => (
            <kbd key={k} className={cap}>
              {k}
            </kbd>
          ))}{' '}
          to toggle this panel
        </div>
      </div>
    </div>
  );
}
