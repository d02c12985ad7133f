// The local copy written after the frame, on the real IndexedDB copy (over fake-indexeddb): what a
// reload reads back, when it is written, and how many writes a burst costs.
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { IndexeddbPersistence } from 'y-indexeddb';
import * as Y from 'yjs';
import { flushLocalCopy, storesAfterFrame } from './localCopyAfterFrame';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

let pages = 0;

/** A page's shared document with its local copy, loaded, and the schedule held by the test. */
async function opened(name = `local-copy-${++pages}`) {
  const doc = new Y.Doc();
  const copy = new IndexeddbPersistence(name, doc);
  await copy.whenSynced;
  const runs: (() => void)[] = [];
  const deferred = storesAfterFrame(copy, (run) => {
    runs.push(run);
    return () => runs.splice(runs.indexOf(run) >>> 0, 1);
  });
  cleanups.push(() => copy.destroy());
  const text = doc.getText('t');
  return { name, doc, copy, deferred, runs, text };
}

/** What a reload of the page reads from its local copy. */
async function reloaded(name: string): Promise<string> {
  const doc = new Y.Doc();
  const copy = new IndexeddbPersistence(name, doc);
  await copy.whenSynced;
  const text = doc.getText('t').toString();
  await copy.destroy();
  return text;
}

/** Records in the copy's store of updates (one per write). */
async function records(name: string): Promise<number> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const req = indexedDB.open(name);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  const count = await new Promise<number>((resolve) => {
    const req = db.transaction('updates').objectStore('updates').count();
    req.onsuccess = () => resolve(req.result);
  });
  db.close();
  return count;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('the local copy written after the frame', () => {
  it('a burst of changes is written once, after the frame, and a reload reads all of it', async () => {
    const page = await opened();
    await settle();
    const before = await records(page.name);
    for (const ch of 'hello') page.text.insert(page.text.length, ch);
    // One write waits for the frame, whatever the burst's length.
    expect(page.runs).toHaveLength(1);
    await settle();
    expect(await records(page.name)).toBe(before);
    page.runs[0]();
    await settle();
    expect(await records(page.name)).toBe(before + 1);
    expect(await reloaded(page.name)).toBe('hello');
  });

  it.each([
    ['the page closes', (p: Awaited<ReturnType<typeof opened>>) => p.deferred.stop()],
    ['the window goes away', () => window.dispatchEvent(new Event('pagehide'))],
    ['a reader asks for the document', (p: Awaited<ReturnType<typeof opened>>) => flushLocalCopy(p.doc)],
    [
      'the window is hidden',
      () => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
        delete (document as { visibilityState?: string }).visibilityState;
      },
    ],
  ])('what waits is written at once when %s', async (_, leave) => {
    const page = await opened();
    page.text.insert(0, 'kept');
    leave(page);
    expect(page.runs).toHaveLength(0);
    await settle();
    expect(await reloaded(page.name)).toBe('kept');
  });

  it('a reader that opens the copy afresh right after asking for it reads what was waiting', async () => {
    const page = await opened();
    page.text.insert(0, 'restored');
    flushLocalCopy(page.doc);
    // No wait: the fresh opening's read comes after the write that the flush began.
    expect(await reloaded(page.name)).toBe('restored');
    page.deferred.stop();
    expect(() => flushLocalCopy(page.doc)).not.toThrow();
  });

  it('after the page closes, the copy writes each change itself again', async () => {
    const page = await opened();
    page.deferred.stop();
    page.text.insert(0, 'later');
    expect(page.runs).toHaveLength(0);
    await settle();
    expect(await reloaded(page.name)).toBe('later');
  });

  it('what the copy read in is not written back', async () => {
    const first = await opened();
    first.text.insert(0, 'stored');
    first.deferred.flush();
    await settle();
    const stored = await records(first.name);
    await first.copy.destroy();
    // A second opening reads the copy in (with the copy as the origin); nothing of that is queued.
    const again = await opened(first.name);
    expect(again.text.toString()).toBe('stored');
    expect(again.runs).toHaveLength(0);
    await settle();
    // Opening writes the loaded state once (the library's own rule); no more than that.
    expect(await records(first.name)).toBe(stored + 1);
  });
});
