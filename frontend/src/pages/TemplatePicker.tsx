// The choice of a page template for an empty page, searched by name and description.
import { useState } from 'react';
import { DialogFrame, DialogTitle } from '../components/DialogFrame';
import { matchTemplates, PAGE_TEMPLATES, type PageTemplate } from './templates';

export function TemplatePicker({ onPick, onClose }: { onPick: (t: PageTemplate) => void; onClose: () => void }) {
  const [search, setSearch] = useState('');
  const shown = matchTemplates(PAGE_TEMPLATES, search);
  return (
    <DialogFrame
      label="Choose a template"
      testId="template-picker"
      className="w-full max-w-xl rounded-xl bg-white p-5 shadow-modal"
      layerClassName="z-50 items-center p-4"
      layerRole="presentation"
      dismissOn="click"
      keepClicksInside
      onDismiss={onClose}
    >
      <DialogTitle title="Choose a template" className="mb-3" onClose={onClose} />
      <div className="relative mb-3">
        <input
          autoFocus
          className="w-full rounded border border-ink-200 px-2 py-1.5 pr-7 text-sm focus:border-ink-400 focus:outline-none"
          placeholder="Search templates…"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          data-testid="template-search"
        />
        {search && (
          <button
            type="button"
            className="absolute right-2 top-1.5 text-sm text-ink-400 hover:text-ink-700"
            onClick={() => setSearch('')}
            aria-label="Clear"
          >
            ✕
          </button>
        )}
      </div>
      {shown.length === 0 ? (
        <p className="py-6 text-center text-sm text-ink-500">No templates match "{search}"</p>
      ) : (
        <div className="grid grid-cols-2 gap-2">
          {shown.map((t) => (
            <button
              key={t.id}
              type="button"
              className="flex items-start gap-3 rounded-lg border border-ink-150 p-3 text-left hover:border-ink-300 hover:bg-ink-50"
              title={t.description}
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
      )}
    </DialogFrame>
  );
}
