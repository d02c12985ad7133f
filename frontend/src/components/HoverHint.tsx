// A hint under a control, drawn by the page instead of the system tooltip, which the window
// system places by the pointer and lets run past the window's right edge.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { hintLeft } from './hoverHint';

const SHOW_AFTER_MS = 500;

export function HoverHint({ label, children }: { label: string; children: ReactNode }) {
  const anchor = useRef<HTMLSpanElement>(null);
  const hint = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [shown, setShown] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  const show = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setShown(true), SHOW_AFTER_MS);
  };
  const hide = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setShown(false);
    setPlace(null);
  };

  useLayoutEffect(() => {
    if (!shown || !anchor.current || !hint.current) return;
    const a = anchor.current.getBoundingClientRect();
    const width = hint.current.getBoundingClientRect().width;
    setPlace({ left: hintLeft(a.left, a.width, width, window.innerWidth), top: a.bottom + 6 });
  }, [shown]);
  useLayoutEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  return (
    <span
      ref={anchor}
      className="inline-flex"
      onMouseEnter={show}
      onMouseLeave={hide}
      onMouseDown={hide}
      onFocus={show}
      onBlur={hide}
    >
      {children}
      {shown && (
        <span
          ref={hint}
          role="tooltip"
          className="pointer-events-none fixed z-[60] whitespace-nowrap rounded bg-ink-900 px-2 py-1 text-xs text-white shadow-elevated"
          style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
          data-testid="hover-hint"
        >
          {label}
        </span>
      )}
    </span>
  );
}
