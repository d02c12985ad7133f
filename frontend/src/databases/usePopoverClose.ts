// How every pop-up of the databases closes: a mouse press outside it, counting from `graceMs` after
// mounting so the press that opened it does not close it, or Escape. Escape closes only the pop-up
// opened last, so a palette open inside a menu goes first and the menu stays, and a peek panel
// showing the database stays too; a field that keeps Escape for itself (a name being edited) stops
// the key before it reaches the window.
import { useEffect, useRef } from 'react';
import { usePopoverEscape } from '../workspace/shortcutDispatcher';

export function usePopoverClose<T extends HTMLElement>(onClose: () => void, graceMs = 10) {
  const ref = useRef<T>(null);
  const handler = useRef(onClose);
  handler.current = onClose;
  useEffect(() => {
    const opened = Date.now();
    const onDown = (event: MouseEvent) => {
      if (Date.now() - opened < graceMs) return;
      if (ref.current && !ref.current.contains(event.target as Node)) handler.current();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [graceMs]);
  usePopoverEscape(() => handler.current());
  return ref;
}
