// Sharing a page with people and by public link.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  deleteLink,
  deleteShare,
  findLinkForPage,
  findShare,
  insertLink,
  listShares,
  pagesSharedWith,
  setSharePermission,
  upsertShare,
} from "../db/shares.js";
import { findPage, pageRecord, type Permission } from "../db/pages.js";
import { findUserByEmail } from "../db/users.js";
import { insertNotification } from "../db/notifications.js";
import { recordPermission, requirePage } from "../access.js";
import { memberRole } from "../db/workspaces.js";
import { badRequest, notFound } from "../http/errors.js";
import { bodyObject, optionalString, randomToken, requiredString } from "../util.js";

function readPermission(value: string | undefined, fallback: Permission): Permission {
  const p = value ?? fallback;
  if (p !== "view" && p !== "edit") throw badRequest('permission must be "view" or "edit"');
  return p;
}

export function registerShareRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get<{ Params: { id: string } }>("/api/v1/pages/:id/shares", async (request) => {
    requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    return listShares(ctx.db, request.params.id);
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/shares", async (request, reply) => {
    const user = currentUser(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "manage");
    const body = bodyObject(request.body);
    const email = requiredString(body, "email");
    const permission = readPermission(optionalString(body, "permission"), "view");
    const target = findUserByEmail(ctx.db, email);
    if (!target) throw notFound("No account uses this email address");
    if (target.id === user.id) throw badRequest("You cannot share a page with yourself");
    const nowIso = ctx.nowIso();
    ctx.db.transaction(() => {
      upsertShare(ctx.db, page.id, target.id, permission, user.id, nowIso);
      insertNotification(
        ctx.db,
        {
          userId: target.id,
          type: "share",
          title: `${user.name} shared "${page.title || "Untitled"}" with you`,
          body: permission === "edit" ? "You can edit" : "You can view",
          pageId: page.id,
          commentId: null,
          actorId: user.id,
        },
        nowIso,
      );
    })();
    return reply.code(204).send();
  });

  app.patch<{ Params: { id: string; shareId: string } }>("/api/v1/pages/:id/shares/:shareId", async (request) => {
    requirePage(ctx.db, currentUser(request).id, request.params.id, "manage");
    const share = findShare(ctx.db, request.params.id, request.params.shareId);
    if (!share) throw notFound("Share not found");
    setSharePermission(
      ctx.db,
      share.id,
      readPermission(requiredString(bodyObject(request.body), "permission"), "view"),
    );
    ctx.accessChanged();
    return findShare(ctx.db, request.params.id, share.id);
  });

  app.delete<{ Params: { id: string; shareId: string } }>(
    "/api/v1/pages/:id/shares/:shareId",
    async (request, reply) => {
      requirePage(ctx.db, currentUser(request).id, request.params.id, "manage");
      const { id: pageId, shareId } = request.params;
      if (findShare(ctx.db, pageId, shareId)) deleteShare(ctx.db, shareId);
      else if (!deleteLink(ctx.db, pageId, shareId)) throw notFound("Share not found");
      ctx.accessChanged();
      return reply.code(204).send();
    },
  );

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/share-link", async (request) => {
    const user = currentUser(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "manage");
    // Public links are read-only whatever is asked for.
    readPermission(optionalString(bodyObject(request.body), "permission"), "view");
    const existing = findLinkForPage(ctx.db, page.id);
    if (existing) return { token: existing.token, permission: "view" };
    const token = randomToken(24);
    insertLink(ctx.db, token, page.id, "view", user.id, ctx.nowIso());
    return { token, permission: "view" };
  });

  app.get("/api/v1/shared-with-me", async (request) => {
    const user = currentUser(request);
    return pagesSharedWith(ctx.db, user.id).flatMap(({ page_id, permission }) => {
      const page = findPage(ctx.db, page_id);
      return page
        ? [
            pageRecord(page, {
              withContent: false,
              permission: recordPermission(memberRole(ctx.db, page.workspace_id, user.id), permission),
            }),
          ]
        : [];
    });
  });
}
