// One keydown listener per phase for the whole application, fed by the shortcut table. Screens
// register handlers by shortcut id; a handler that returns false declines the key, as if it
// were not registered. Pop-ups (the databases' menus and panels) close on Escape, the one opened
// last first.
import { useEffect, useRef } from 'react';
import {
  SHORTCUT_BINDINGS,
  SHORTCUT_LAYERS,
  type KeyLike,
  type ShortcutBinding,
  type ShortcutId,
  type ShortcutPhase,
} from './shortcutTable';

export type ShortcutHandler = (e: KeyboardEvent) => void | boolean;
type KeyEvent = KeyLike & Pick<KeyboardEvent, 'preventDefault' | 'stopPropagation'>;

interface Entry {
  binding: ShortcutBinding;
  run: ShortcutHandler;
  order: number;
}

export interface ShortcutDispatcher {
  register(binding: ShortcutBinding, run: ShortcutHandler): () => void;
  dispatch(e: KeyEvent, phase: ShortcutPhase): void;
  readonly size: number;
}

export function createShortcutDispatcher(): ShortcutDispatcher {
  const entries = new Set<Entry>();
  let order = 0;
  return {
    register(binding, run) {
      const entry = { binding, run, order: order++ };
      entries.add(entry);
      return () => void entries.delete(entry);
    },
    dispatch(e, phase) {
      const matching = [...entries]
        .filter((x) => x.binding.phase === phase && x.binding.match(e))
        .sort((a, b) => SHORTCUT_LAYERS[b.binding.layer] - SHORTCUT_LAYERS[a.binding.layer] || a.order - b.order);
      let handledAt: number | null = null;
      for (const { binding, run } of matching) {
        const rank = SHORTCUT_LAYERS[binding.layer];
        if (handledAt !== null && rank < handledAt) break;
        if (run(e as KeyboardEvent) === false) continue;
        handledAt = rank;
        if (binding.preventDefault) e.preventDefault();
        if (binding.stop) e.stopPropagation();
      }
    },
    get size() {
      return entries.size;
    },
  };
}

const shared = createShortcutDispatcher();
const onCapture = (e: KeyboardEvent) => shared.dispatch(e, 'capture');
const onBubble = (e: KeyboardEvent) => shared.dispatch(e, 'bubble');

/** Registers a handler with the window's dispatcher; the listeners exist only while some handler does. */
export function registerShortcut(id: ShortcutId, run: ShortcutHandler): () => void {
  if (shared.size === 0) {
    window.addEventListener('keydown', onCapture, true);
    window.addEventListener('keydown', onBubble);
  }
  const unregister = shared.register(SHORTCUT_BINDINGS[id], run);
  return () => {
    unregister();
    if (shared.size === 0) {
      window.removeEventListener('keydown', onCapture, true);
      window.removeEventListener('keydown', onBubble);
    }
  };
}

/** Handles a shortcut while `enabled`; the latest handler runs without registering again. */
export function useShortcut(id: ShortcutId, run: ShortcutHandler, enabled = true): void {
  const latest = useRef(run);
  latest.current = run;
  useEffect(() => (enabled ? registerShortcut(id, (e) => latest.current(e)) : undefined), [id, enabled]);
}

// The pop-ups now open, oldest first: Escape closes the one opened last.
const openPopovers: object[] = [];

/** Whether a pop-up is open; it stands above every layer of the screen it was opened from. */
export const popoverOpen = (): boolean => openPopovers.length > 0;

/** Closes this pop-up on Escape while it is the one opened last. */
export function usePopoverEscape(close: () => void): void {
  const token = useRef({}).current;
  useEffect(() => {
    openPopovers.push(token);
    return () => void openPopovers.splice(openPopovers.indexOf(token), 1);
  }, [token]);
  useShortcut('closePopover', () => {
    if (openPopovers.at(-1) !== token) return false;
    close();
  });
}
