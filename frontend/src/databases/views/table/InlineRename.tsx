// A one-line name field: Enter or leaving confirms, Escape cancels.
import { useEffect, useRef } from 'react';

export function InlineRename({
  value,
  onConfirm,
  onCancel,
  className = '',
}: {
  value: string;
  onConfirm(name: string): void;
  onCancel(): void;
  className?: string;
}) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (confirm: boolean) => {
    if (done.current) return;
    done.current = true;
    if (confirm) onConfirm(ref.current?.value ?? value);
    else onCancel();
  };
  return (
    <input
      ref={ref}
      defaultValue={value}
      className={`w-full rounded border border-indigo-400 bg-white px-1 py-0.5 text-xs text-ink-800 outline-none ${className}`}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(true);
        else if (e.key === 'Escape') finish(false);
      }}
      onClick={(e) => e.stopPropagation()}
      onBlur={() => finish(true)}
      data-testid="inline-rename"
    />
  );
}
