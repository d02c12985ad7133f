// Trash lifetime: pages stay in the trash for 30 days, then they are removed for good.
import type { Ctx } from "./context.js";
import { expiredTrashRoots, purgePage } from "./db/pages.js";

export const TRASH_DAYS = 30;

export function purgeTrashedPages(ctx: Ctx): number {
  const cutoff = new Date(ctx.now().getTime() - TRASH_DAYS * 86400_000).toISOString();
  const roots = expiredTrashRoots(ctx.db, cutoff);
  for (const id of roots) {
    const ids = ctx.db.transaction(() => purgePage(ctx.db, id))();
    for (const pageId of ids) ctx.resetCollabDocument(pageId);
  }
  return roots.length;
}
