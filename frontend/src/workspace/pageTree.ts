// The workspace's pages as a tree. Stored data can hold parent cycles (edits made offline on two
// devices, say); pages caught in one are shown at the top level rather than lost.
import type { Page } from '../api/types';

export interface PageTreeNode extends Page {
  children: PageTreeNode[];
}

const byPosition = (a: { position: number }, b: { position: number }) => a.position - b.position;

/** True when walking up from `id` comes back to it. */
function inCycle(id: string, parentOf: Map<string, string | null>): boolean {
  const seen = new Set<string>();
  let cur = parentOf.get(id) ?? null;
  while (cur !== null && !seen.has(cur)) {
    if (cur === id) return true;
    seen.add(cur);
    cur = parentOf.get(cur) ?? null;
  }
  return false;
}

export function buildPageTree(pages: readonly Page[]): PageTreeNode[] {
  const nodes = new Map<string, PageTreeNode>();
  for (const page of pages) if (!nodes.has(page.id)) nodes.set(page.id, { ...page, children: [] });
  const parentOf = new Map<string, string | null>();
  for (const node of nodes.values())
    parentOf.set(node.id, node.parent_id && nodes.has(node.parent_id) ? node.parent_id : null);

  // Pages caught in a cycle become roots; the pages below them keep their parents.
  const cyclic = [...parentOf.keys()].filter((id) => inCycle(id, parentOf));
  for (const id of cyclic) parentOf.set(id, null);

  const roots: PageTreeNode[] = [];
  for (const node of nodes.values()) {
    const parentId = parentOf.get(node.id) ?? null;
    if (parentId === null) roots.push(node);
    else nodes.get(parentId)!.children.push(node);
  }
  const sortAll = (list: PageTreeNode[]) => {
    list.sort(byPosition);
    for (const n of list) sortAll(n.children);
  };
  sortAll(roots);
  return roots;
}

/** True when `candidate` lies below `ancestorId` at any depth (loop-safe). */
export function isDescendant(
  pages: readonly Pick<Page, 'id' | 'parent_id'>[],
  ancestorId: string,
  candidateId: string,
): boolean {
  const parentOf = new Map(pages.map((p) => [p.id, p.parent_id] as const));
  const seen = new Set<string>();
  let cur = parentOf.get(candidateId) ?? null;
  while (cur !== null && !seen.has(cur)) {
    if (cur === ancestorId) return true;
    seen.add(cur);
    cur = parentOf.get(cur) ?? null;
  }
  return false;
}

/** Every id of the tree that has children ("Expand all"). */
export function idsWithChildren(nodes: readonly PageTreeNode[], out: string[] = []): string[] {
  for (const n of nodes) {
    if (n.children.length > 0) {
      out.push(n.id);
      idsWithChildren(n.children, out);
    }
  }
  return out;
}
