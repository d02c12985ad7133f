// Who hears about what happens on a page: people who can open it and have not muted it.
import type { Ctx } from "./context.js";
import { findPage } from "./db/pages.js";
import { isMuted } from "./db/comments.js";
import { insertNotification, type NotificationType } from "./db/notifications.js";
import { pagePermission } from "./access.js";

export function notifyAboutPage(
  ctx: Ctx,
  n: {
    recipients: string[];
    actorId: string;
    pageId: string;
    type: NotificationType;
    title: string;
    body: string;
    commentId: string | null;
  },
): number {
  const page = findPage(ctx.db, n.pageId);
  if (!page) return 0;
  let sent = 0;
  for (const userId of new Set(n.recipients)) {
    if (userId === n.actorId || isMuted(ctx.db, userId, page.id) || !pagePermission(ctx.db, userId, page)) continue;
    insertNotification(
      ctx.db,
      {
        userId,
        type: n.type,
        title: n.title,
        body: n.body,
        pageId: page.id,
        commentId: n.commentId,
        actorId: n.actorId,
      },
      ctx.nowIso(),
    );
    sent++;
  }
  return sent;
}
