// Drag and drop in the page tree: which zone the pointer is in and what a drop changes.
import type { Page, UpdatePageParams } from '../api/types';
import { isDescendant } from './pageTree';

export type DropZone = 'before' | 'after' | 'child';

/** Upper quarter "before", lower quarter "after", the middle half "child". */
export function dropZoneAt(offsetY: number, rowHeight: number): DropZone {
  if (rowHeight <= 0) return 'child';
  const ratio = offsetY / rowHeight;
  if (ratio < 0.25) return 'before';
  if (ratio > 0.75) return 'after';
  return 'child';
}

type TreePage = Pick<Page, 'id' | 'parent_id' | 'position'>;

export interface PlannedMove {
  changes: UpdatePageParams;
  /** The page's new parent in the cached list. */
  parentId: string | null;
  position: number;
}

/** The write a drop makes, or null when the drop does nothing. */
export function planDrop(
  pages: readonly TreePage[],
  draggedId: string,
  targetId: string,
  zone: DropZone,
): PlannedMove | null {
  if (draggedId === targetId) return null;
  const dragged = pages.find((p) => p.id === draggedId);
  const target = pages.find((p) => p.id === targetId);
  if (!dragged || !target) return null;
  // A page cannot become its own ancestor.
  if (isDescendant(pages, draggedId, targetId)) return null;

  if (zone === 'child') {
    if (dragged.parent_id === target.id) return null;
    const children = pages.filter((p) => p.parent_id === target.id);
    const position = children.length === 0 ? 1 : Math.max(...children.map((c) => c.position)) + 1;
    return { changes: { parent_id: target.id, position }, parentId: target.id, position };
  }

  const ids = new Set(pages.map((p) => p.id));
  const parentId = target.parent_id && ids.has(target.parent_id) ? target.parent_id : null;
  const siblings = pages
    .filter((p) => p.id !== draggedId && (p.parent_id && ids.has(p.parent_id) ? p.parent_id : null) === parentId)
    .sort((a, b) => a.position - b.position);
  const at = siblings.findIndex((p) => p.id === target.id);
  const lower = zone === 'before' ? siblings[at - 1] : target;
  const upper = zone === 'before' ? target : siblings[at + 1];
  const lo = lower ? lower.position : 0;
  const hi = upper ? upper.position : lo + 2;
  const position = (lo + hi) / 2;
  const changes: UpdatePageParams =
    parentId === null ? { clear_parent: true, position } : { parent_id: parentId, position };
  return { changes, parentId, position };
}

/** The cached list after a move, shown before the service answers. */
export function applyMove<T extends TreePage>(pages: readonly T[], id: string, move: PlannedMove): T[] {
  return pages.map((p) => (p.id === id ? { ...p, parent_id: move.parentId, position: move.position } : p));
}

/** Favourites after dragging one onto another's row: it takes that row's place. */
export function reorderList<T extends { id: string }>(list: readonly T[], draggedId: string, targetId: string): T[] {
  const from = list.findIndex((x) => x.id === draggedId);
  const to = list.findIndex((x) => x.id === targetId);
  if (from < 0 || to < 0 || from === to) return [...list];
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}
