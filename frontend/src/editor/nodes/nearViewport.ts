// Tells a node view when its element first comes within a couple of screens of what its scroll
// box shows, so costly drawing (formulas) is done only for what the reader may reach soon.
// Node views are built before the editor is in the document, so elements are watched from the
// frame they are connected in; one observer serves each scroll box.

const MARGIN = '200% 0px';

const observers = new Map<Element | null, IntersectionObserver>();
const waiting = new Map<Element, () => unknown>();
const unconnected = new Set<Element>();
let frame = 0;

function scrollBox(el: Element): Element | null {
  for (let node = el.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === 'auto' || overflowY === 'scroll') return node;
  }
  return null;
}

function observerFor(root: Element | null): IntersectionObserver {
  let observer = observers.get(root);
  if (!observer) {
    const created = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          const callback = waiting.get(entry.target);
          stop(entry.target);
          callback?.();
        }
      },
      { root, rootMargin: MARGIN },
    );
    observers.set(root, created);
    observer = created;
  }
  return observer;
}

function stop(el: Element): void {
  waiting.delete(el);
  unconnected.delete(el);
  for (const observer of observers.values()) observer.unobserve(el);
  if (waiting.size > 0) return;
  for (const observer of observers.values()) observer.disconnect();
  observers.clear();
}

function watchConnected(): void {
  frame = 0;
  for (const el of [...unconnected]) {
    if (!el.isConnected) continue;
    unconnected.delete(el);
    observerFor(scrollBox(el)).observe(el);
  }
  if (unconnected.size > 0) frame = requestAnimationFrame(watchConnected);
}

/**
 * Calls `near` once, when `el` first comes near the visible part of its scroll box; at once where
 * the browser cannot tell. Returns the function that stops watching.
 */
export function whenNearViewport(el: Element, near: () => unknown): () => void {
  if (typeof IntersectionObserver === 'undefined' || typeof requestAnimationFrame === 'undefined') {
    near();
    return () => {};
  }
  waiting.set(el, near);
  unconnected.add(el);
  frame ||= requestAnimationFrame(watchConnected);
  return () => {
    if (waiting.has(el)) stop(el);
  };
}

/** Runs every callback still waiting (an export needs the whole page drawn); resolves when theirs have. */
export async function showAllWatched(): Promise<void> {
  const pending = [...waiting.values()];
  for (const el of [...waiting.keys()]) stop(el);
  await Promise.all(pending.map((near) => near()));
}
