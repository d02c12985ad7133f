// The ancestors of the open page, top first, and how a long chain is shortened.
export interface CrumbPage {
  id: string;
  parent_id: string | null;
  title: string;
  icon: string;
}

/** From the top ancestor down to the page; stops at a missing parent or a repeated id. */
export function ancestorChain<T extends CrumbPage>(page: T, pages: readonly T[]): T[] {
  const byId = new Map(pages.map((p) => [p.id, p] as const));
  const chain: T[] = [page];
  const seen = new Set<string>([page.id]);
  let parentId = page.parent_id;
  while (parentId) {
    if (seen.has(parentId)) break;
    const parent = byId.get(parentId);
    if (!parent) break;
    chain.push(parent);
    seen.add(parentId);
    parentId = parent.parent_id;
  }
  return chain.reverse();
}

export type CrumbItem<T> = { kind: 'page'; page: T } | { kind: 'ellipsis' };

/** More than 4 pages: the first, "…", and the last 3. */
export function collapseChain<T>(chain: readonly T[]): CrumbItem<T>[] {
  const pageItem = (page: T): CrumbItem<T> => ({ kind: 'page', page });
  if (chain.length <= 4) return chain.map(pageItem);
  return [pageItem(chain[0]), { kind: 'ellipsis' }, ...chain.slice(-3).map(pageItem)];
}

export function crumbLabel(page: { title: string; icon: string }, untitled = 'Untitled'): string {
  const title = page.title || untitled;
  return page.icon ? `${page.icon} ${title}` : title;
}

export const ROUTE_CRUMBS: Readonly<Record<string, string>> = {
  '/app/settings': 'Settings',
  '/app/files': 'Files',
  '/app/admin': 'Admin',
};
