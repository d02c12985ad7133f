// A modal yes/no question. Escape cancels, Enter confirms, a click on the backdrop cancels.
import { useEffect, useRef } from 'react';
import { AlertTriangle } from 'lucide-react';
import { useShortcut } from '../workspace/shortcutDispatcher';

export interface ConfirmDialogProps {
  isOpen: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: 'default' | 'danger';
  onConfirm(): void;
  onCancel(): void;
}

export const CONFIRM_FOCUS_DELAY_MS = 50;

export function ConfirmDialog({
  isOpen,
  title,
  message,
  confirmLabel = 'Confirm',
  cancelLabel = 'Cancel',
  variant = 'default',
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  useShortcut('cancelConfirm', () => onCancel(), isOpen);
  useShortcut('acceptConfirm', () => onConfirm(), isOpen);

  useEffect(() => {
    if (!isOpen) return;
    const focus = setTimeout(() => confirmRef.current?.focus(), CONFIRM_FOCUS_DELAY_MS);
    return () => clearTimeout(focus);
  }, [isOpen]);

  if (!isOpen) return null;
  const danger = variant === 'danger';
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center">
      <div
        className="absolute inset-0 bg-black/40 backdrop-blur-sm"
        data-testid="confirm-backdrop"
        onClick={onCancel}
      />
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirm-title"
        className="relative w-full max-w-sm rounded-xl bg-white p-5 shadow-modal"
      >
        <div className="flex gap-3">
          <div
            className={`flex h-9 w-9 shrink-0 items-center justify-center rounded-full ${danger ? 'bg-red-100 text-red-600' : 'bg-amber-100 text-amber-600'}`}
          >
            <AlertTriangle size={18} />
          </div>
          <div className="min-w-0">
            <h2 id="confirm-title" className="font-semibold text-ink-900">
              {title}
            </h2>
            <p className="mt-1 text-sm text-ink-600">{message}</p>
          </div>
        </div>
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            className="rounded-lg px-3 py-1.5 text-sm text-ink-700 hover:bg-ink-100"
            onClick={onCancel}
          >
            {cancelLabel}
          </button>
          <button
            ref={confirmRef}
            type="button"
            className={`rounded-lg px-3 py-1.5 text-sm font-medium text-white focus:outline-none focus:ring-2 focus:ring-offset-1 ${
              danger
                ? 'bg-red-600 hover:bg-red-700 focus:ring-red-400'
                : 'bg-indigo-600 hover:bg-indigo-700 focus:ring-indigo-400'
            }`}
            onClick={onConfirm}
          >
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
