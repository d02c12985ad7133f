// The toasts, newest last, at the right edge; they move up out of the assistant's way.
import { CheckCircle2, Info, X, XCircle } from 'lucide-react';
import { useToastStore, type Toast, type ToastType } from '../stores/toastStore';

/** Where the assistant stands, which decides how far from the bottom the stack sits. */
export type AssistantDock = 'open' | 'closed' | 'disabled';

export function toastStackBottom(dock: AssistantDock): number {
  return dock === 'open' ? 596 : dock === 'closed' ? 84 : 20;
}

const STYLES: Record<ToastType, { icon: typeof Info; colour: string; bar: string }> = {
  success: { icon: CheckCircle2, colour: 'text-green-600', bar: 'bg-green-500' },
  error: { icon: XCircle, colour: 'text-red-600', bar: 'bg-red-500' },
  info: { icon: Info, colour: 'text-indigo-600', bar: 'bg-indigo-500' },
};

export function ToastStack({ dock = 'disabled' }: { dock?: AssistantDock }) {
  const toasts = useToastStore((s) => s.toasts);
  return (
    <div
      className="pointer-events-none fixed right-5 z-[70] flex w-80 flex-col gap-2"
      style={{ bottom: toastStackBottom(dock) }}
      aria-live="polite"
    >
      {toasts.map((t) => (
        <ToastItem key={t.id} toast={t} />
      ))}
    </div>
  );
}

function ToastItem({ toast }: { toast: Toast }) {
  const remove = useToastStore((s) => s.remove);
  const { icon: Icon, colour, bar } = STYLES[toast.type];
  return (
    <div
      className="toast-item pointer-events-auto relative overflow-hidden rounded-lg border border-ink-150 bg-white shadow-elevated"
      role="status"
      data-toast-type={toast.type}
    >
      <div className="flex items-start gap-2 p-3">
        <Icon size={18} className={`mt-0.5 shrink-0 ${colour}`} />
        <p className="min-w-0 flex-1 text-sm text-ink-800">{toast.message}</p>
        {toast.action && (
          <button
            type="button"
            className="shrink-0 text-sm font-medium text-indigo-600 hover:underline"
            onClick={() => {
              toast.action?.onClick();
              remove(toast.id);
            }}
          >
            {toast.action.label}
          </button>
        )}
        <button
          type="button"
          aria-label="Close"
          className="shrink-0 text-ink-400 hover:text-ink-700"
          onClick={() => remove(toast.id)}
        >
          <X size={16} />
        </button>
      </div>
      <div
        className={`toast-progress absolute bottom-0 left-0 h-0.5 w-full ${bar}`}
        style={{ animationDuration: `${toast.duration}ms` }}
      />
    </div>
  );
}
