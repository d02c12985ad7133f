// The model choice of own-key mode: the models of every provider that holds a key.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Check, ChevronUp } from 'lucide-react';
import { modelsOf, tierBadge, type KeyProviderId } from '../aiCatalogue';
import { modelDescription } from '../modelDescription';
import { useAiStore } from '../aiStore';
import { keyedProviders, modelDisplay, providerLabel, shownChoice } from './panelRules';

const DOT = { purple: 'bg-purple-500', blue: 'bg-blue-500', green: 'bg-green-500', grey: 'bg-ink-400' } as const;

export function ModelPicker() {
  const { t } = useTranslation('settings');
  const ai = useAiStore();
  const [open, setOpen] = useState(false);
  const frame = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    const close = (e: PointerEvent) => !frame.current?.contains(e.target as Node) && setOpen(false);
    document.addEventListener('pointerdown', close);
    return () => document.removeEventListener('pointerdown', close);
  }, [open]);

  const providers = keyedProviders(ai.apiKeys);
  const shown = shownChoice(ai.provider, ai.model, ai.apiKeys);
  const display = modelDisplay(shown.provider, shown.model);
  const badge = tierBadge(display.tier);
  const choose = (provider: KeyProviderId, model: string) => {
    if (provider !== ai.provider) ai.setProvider(provider);
    ai.setModel(model);
    setOpen(false);
  };
  return (
    <div ref={frame} className="relative px-3 pt-2">
      <button
        type="button"
        data-testid="model-picker"
        className="flex items-center gap-1.5 rounded-md px-2 py-1 text-xs text-ink-700 hover:bg-ink-50"
        onClick={() => setOpen((o) => !o)}
      >
        <span className={`h-2 w-2 rounded-full ${DOT[badge.color]}`} />
        {display.label}
        <span className="rounded bg-ink-100 px-1 text-[10px]">{badge.label}</span>
        <ChevronUp size={12} />
      </button>
      {open && (
        <div
          className="absolute bottom-full left-3 z-10 mb-1 w-72 rounded-lg border border-ink-150 bg-white p-1 shadow-lg"
          role="menu"
        >
          {providers.map((p) => (
            <div key={p}>
              {providers.length > 1 && (
                <div className="px-2 py-1 text-[10px] font-semibold uppercase text-ink-400">{providerLabel(p)}</div>
              )}
              {modelsOf(p).map((m) => (
                <button
                  key={m.id}
                  type="button"
                  role="menuitem"
                  data-testid={`pick-${m.id}`}
                  className="block w-full rounded px-2 py-1.5 text-left hover:bg-ink-50"
                  onClick={() => choose(p, m.id)}
                >
                  <div className="flex items-center gap-1.5 text-xs font-medium text-ink-900">
                    {m.fullLabel}
                    <span className="rounded bg-ink-100 px-1 text-[10px]">{tierBadge(m.tier).label}</span>
                    {shown.provider === p && shown.model === m.id && (
                      <Check size={12} className="ml-auto text-indigo-600" />
                    )}
                  </div>
                  <div className="text-[11px] text-ink-500">{modelDescription(t, m)}</div>
                </button>
              ))}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
