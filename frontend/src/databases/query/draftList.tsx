// What the filter and sort panels share: a draft copy of the view's lines, edited line by line and
// handed on by Apply or by a click outside the panel.
import { X } from 'lucide-react';
import { useState } from 'react';
import { usePopoverClose } from '../usePopoverClose';

export function useDraftList<T>(initial: T[], onApply: (draft: T[]) => void) {
  const [draft, setDraft] = useState(initial);
  const apply = () => onApply(draft);
  const ref = usePopoverClose<HTMLDivElement>(apply);
  return {
    draft,
    ref,
    apply,
    update: (i: number, next: T) => setDraft(draft.map((line, j) => (j === i ? next : line))),
    remove: (i: number) => setDraft(draft.filter((_, j) => j !== i)),
    add: (line: T | null) => line && setDraft([...draft, line]),
  };
}

export function RemoveLineButton({
  title,
  onClick,
  className = '',
}: {
  title: string;
  onClick(): void;
  className?: string;
}) {
  return (
    <button
      type="button"
      className={`rounded p-1 text-ink-400 hover:bg-ink-100 ${className}`}
      title={title}
      onClick={onClick}
    >
      <X size={14} />
    </button>
  );
}

export function DraftListFooter(props: { addLabel: string; applyLabel: string; onAdd(): void; onApply(): void }) {
  return (
    <div className="mt-2 flex justify-between">
      <button
        type="button"
        className="rounded px-2 py-1 text-xs font-medium text-indigo-600 hover:bg-indigo-50"
        onClick={props.onAdd}
      >
        + {props.addLabel}
      </button>
      <button
        type="button"
        className="rounded bg-indigo-600 px-3 py-1 text-xs font-medium text-white hover:bg-indigo-700"
        onClick={props.onApply}
      >
        {props.applyLabel}
      </button>
    </div>
  );
}
