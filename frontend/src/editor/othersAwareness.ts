// The awareness as the cursor plugin sees it. The plugin redraws the editor on every awareness
// change, but it never draws the local user's own cursor, and every key press changes that
// cursor: without this, each key press costs a second full editor update.
import type { Awareness } from 'y-protocols/awareness';

interface Change {
  added: number[];
  updated: number[];
  removed: number[];
}
type Listener = (change: Change, origin: unknown) => void;

const onlyLocal = (change: Change, local: number) =>
  [change.added, change.updated, change.removed].every((ids) => ids.every((id) => id === local));

/** `awareness` whose "change" listeners hear only of changes that touch another client's state. */
export function othersOnlyAwareness(awareness: Awareness): Awareness {
  const wrappers = new Map<Listener, Listener>();
  const on = (name: string, listener: Listener) => {
    if (name !== 'change') return awareness.on(name, listener);
    const wrapper: Listener = (change, origin) => {
      if (!onlyLocal(change, awareness.clientID)) listener(change, origin);
    };
    wrappers.set(listener, wrapper);
    awareness.on(name, wrapper);
  };
  const off = (name: string, listener: Listener) => {
    const wrapper = name === 'change' ? wrappers.get(listener) : undefined;
    if (wrapper) wrappers.delete(listener);
    awareness.off(name, wrapper ?? listener);
  };
  return new Proxy(awareness, {
    get(target, prop) {
      if (prop === 'on') return on;
      if (prop === 'off') return off;
      const value: unknown = Reflect.get(target, prop, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}
