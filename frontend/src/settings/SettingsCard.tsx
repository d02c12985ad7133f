// One card of the settings screen: icon, title, optional description, content.
import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';

export function SettingsCard({
  icon: Icon,
  title,
  description,
  accent = false,
  testId,
  children,
}: {
  icon: LucideIcon;
  title: string;
  description?: string;
  accent?: boolean;
  testId?: string;
  children: ReactNode;
}) {
  const frame = accent ? 'border-amber-300 bg-amber-50/60' : 'border-ink-150 bg-white';
  return (
    <section className={`rounded-xl border p-5 shadow-soft ${frame}`} data-testid={testId}>
      <div className="mb-4 flex items-start gap-3">
        <div className={`rounded-lg p-2 ${accent ? 'bg-amber-100 text-amber-700' : 'bg-indigo-50 text-indigo-600'}`}>
          <Icon size={18} />
        </div>
        <div>
          <h2 className="text-sm font-semibold text-ink-900">{title}</h2>
          {description && <p className="mt-0.5 text-xs text-ink-500">{description}</p>}
        </div>
      </div>
      {children}
    </section>
  );
}

export const inputClass =
  'w-full rounded-lg border border-ink-200 bg-white px-3 py-2 text-sm text-ink-900 focus:border-indigo-400 focus:outline-none focus:ring-2 focus:ring-indigo-200';
export const primaryButton =
  'inline-flex items-center justify-center gap-1.5 rounded-lg bg-indigo-600 px-3 py-2 text-sm font-medium text-white hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50';
export const secondaryButton =
  'inline-flex items-center justify-center gap-1.5 rounded-lg border border-ink-200 bg-white px-3 py-2 text-sm font-medium text-ink-700 hover:bg-ink-50 disabled:opacity-50';
export const dangerButton =
  'inline-flex items-center justify-center gap-1.5 rounded-lg bg-red-600 px-3 py-2 text-sm font-medium text-white hover:bg-red-700 disabled:cursor-not-allowed disabled:opacity-50';
