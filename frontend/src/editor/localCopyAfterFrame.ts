// The page's local copy (IndexedDB) takes the changes of a key press after the key's frame. The
// copy writes every update of the shared document in an IndexedDB transaction of its own, inside
// the key's dispatch; none of that is needed to draw the typed character. The updates of a burst
// are merged and written once, in the task after the next frame (or after a short wait when the
// window draws no frame), and at once when the page closes or the window goes away, so what the
// copy holds is the same, a frame later. A reader that opens the copy afresh (the restore's check)
// first writes what waits with `flushLocalCopy`: IndexedDB orders its read after the writes begun
// before it, and not after those still waiting for the frame.
import type { IndexeddbPersistence } from 'y-indexeddb';
import * as Y from 'yjs';
import { afterNextFrame, type Schedule } from './cursorAfterFrame';

// The fields of the library's copy this relies on: its document and its own update listener, which
// writes one update (and leaves out those the copy itself read in).
interface LocalCopy {
  doc: Y.Doc;
  _storeUpdate: (update: Uint8Array, origin: unknown) => void;
}

export interface DeferredLocalCopy {
  /** Writes what is waiting, now. */
  flush(): void;
  /** Writes what is waiting and leaves the copy to write each update itself again. */
  stop(): void;
}

// The deferred copy of each shared document, while it defers.
const deferredCopies = new WeakMap<Y.Doc, DeferredLocalCopy>();

/** Writes what waits for the local copy of `doc` now (nothing when its copy writes each update). */
export function flushLocalCopy(doc: Y.Doc): void {
  deferredCopies.get(doc)?.flush();
}

export function storesAfterFrame(
  persistence: IndexeddbPersistence,
  schedule: Schedule = afterNextFrame,
): DeferredLocalCopy {
  const copy = persistence as unknown as LocalCopy;
  const store = copy._storeUpdate;
  if (typeof store !== 'function' || !copy.doc) return { flush: () => {}, stop: () => {} };
  let waiting: Uint8Array[] = [];
  let cancel: (() => void) | null = null;
  const flush = () => {
    cancel?.();
    cancel = null;
    if (waiting.length === 0) return;
    const update = waiting.length === 1 ? waiting[0] : Y.mergeUpdates(waiting);
    waiting = [];
    store(update, null);
  };
  const queue = (update: Uint8Array, origin: unknown) => {
    // The copy's own rule: what it read in is not written back.
    if (origin === persistence) return;
    waiting.push(update);
    cancel ??= schedule(flush);
  };
  const away = () => {
    if (document.visibilityState === 'hidden') flush();
  };
  copy.doc.off('update', store);
  copy.doc.on('update', queue);
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', away);
  const deferred: DeferredLocalCopy = {
    flush,
    stop() {
      flush();
      deferredCopies.delete(copy.doc);
      window.removeEventListener('pagehide', flush);
      document.removeEventListener('visibilitychange', away);
      copy.doc.off('update', queue);
      copy.doc.on('update', store);
    },
  };
  deferredCopies.set(copy.doc, deferred);
  return deferred;
}
