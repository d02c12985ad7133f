// Calls `onOutside` for a mouse press outside the element, counting from `graceMs` after mounting
// so the press that opened a menu does not close it.
import { useEffect, useRef } from 'react';

export function useClickOutside<T extends HTMLElement>(onOutside: () => void, graceMs = 10) {
  const ref = useRef<T>(null);
  const handler = useRef(onOutside);
  handler.current = onOutside;
  useEffect(() => {
    const opened = Date.now();
    const onDown = (event: MouseEvent) => {
      if (Date.now() - opened < graceMs) return;
      if (ref.current && !ref.current.contains(event.target as Node)) handler.current();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [graceMs]);
  return ref;
}
