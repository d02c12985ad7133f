// Pages: the tree, reading and editing, trash, duplication, search and locking.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  findPage,
  insertPage,
  listLivePagesJson,
  listTrash,
  pageRecord,
  purgePage,
  restorePage,
  searchPages,
  setLock,
  subtreeIds,
  trashPage,
  updatePage,
  type PageChange,
  type PageRow,
} from "../db/pages.js";
import { setDatabaseTitle, findDatabaseByPage } from "../db/databases.js";
import { snapshotPage } from "../db/versions.js";
import { listedPermission, recordPermission, requirePage, requireWorkspace, roleAllows } from "../access.js";
import { badRequest, forbidden } from "../http/errors.js";
import { headline } from "../rules/document_text.js";
import { duplicatePageTree } from "../page_copy.js";
import { bodyObject, isObject, optionalNumber, optionalString, type Json, type JsonObject } from "../util.js";
import { purgeTrashedPages } from "../trash.js";

const PAGE_WIDTHS = ["sm", "md", "lg", "full"];

function readPageChange(body: JsonObject): PageChange & { clear_parent?: boolean } {
  const change: PageChange & { clear_parent?: boolean } = {};
  const title = optionalString(body, "title");
  if (title !== undefined) change.title = title;
  if (body.icon !== undefined) {
    if (body.icon !== null && typeof body.icon !== "string") throw badRequest("icon must be a string or null");
    change.icon = body.icon;
  }
  if (body.cover_image !== undefined) {
    if (body.cover_image !== null && typeof body.cover_image !== "string")
      throw badRequest("cover_image must be a string");
    change.cover_image = body.cover_image ?? "";
  }
  if (body.content !== undefined) {
    if (body.content !== null && !isObject(body.content)) throw badRequest("content must be a document object");
    change.content = body.content as Json;
  }
  const position = optionalNumber(body, "position");
  if (position !== undefined) change.position = position;
  const width = optionalString(body, "page_width");
  if (width !== undefined) {
    if (!PAGE_WIDTHS.includes(width)) throw badRequest("page_width must be sm, md, lg or full");
    change.page_width = width;
  }
  if (typeof body.parent_id === "string") change.parent_id = body.parent_id;
  else if (body.parent_id !== undefined && body.parent_id !== null) throw badRequest("parent_id must be a string");
  if (body.clear_parent === true) change.clear_parent = true;
  return change;
}

export function registerPageRoutes(app: FastifyInstance, ctx: Ctx): void {
  /** A live page of the same workspace that the user may edit, and not the page itself or below it. */
  const checkParent = (userId: string, workspaceId: string, parentId: string, movingId?: string): void => {
    const { page: parent } = requirePage(ctx.db, userId, parentId, "edit");
    if (parent.workspace_id !== workspaceId) throw badRequest("Parent page belongs to another workspace");
    if (movingId && subtreeIds(ctx.db, movingId).includes(parentId))
      throw badRequest("A page cannot be moved below itself");
  };

  app.get<{ Params: { id: string } }>("/api/v1/workspaces/:id/pages", async (request, reply) => {
    const { role } = requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    return reply
      .type("application/json; charset=utf-8")
      .send(listLivePagesJson(ctx.db, request.params.id, listedPermission(role)));
  });

  app.post<{ Params: { id: string } }>("/api/v1/workspaces/:id/pages", async (request, reply) => {
    const user = currentUser(request);
    const workspaceId = request.params.id;
    requireWorkspace(ctx.db, user.id, workspaceId, "write");
    const body = bodyObject(request.body);
    const change = readPageChange(body);
    const parentId = change.parent_id ?? null;
    if (parentId) checkParent(user.id, workspaceId, parentId);
    const pageType = body.page_type === "database" ? "database" : "document";
    const nowIso = ctx.nowIso();
    const page = ctx.db.transaction(() => {
      const row = insertPage(
        ctx.db,
        {
          workspaceId,
          parentId,
          title: change.title ?? "",
          icon: change.icon ?? null,
          coverImage: change.cover_image,
          content: change.content ?? undefined,
          pageType,
          pageWidth: change.page_width,
          position: change.position,
          createdBy: user.id,
        },
        nowIso,
      );
      if (change.content) snapshotPage(ctx.db, row.id, row.title, row.content, user.id, ctx.now());
      return row;
    })();
    reply.code(201);
    return pageRecord(page, { withContent: true });
  });

  app.get<{ Params: { id: string } }>("/api/v1/pages/:id", async (request) => {
    const { page, permission, role } = requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    return pageRecord(page, { withContent: true, permission: recordPermission(role, permission) });
  });

  app.patch<{ Params: { id: string } }>("/api/v1/pages/:id", async (request) => {
    const user = currentUser(request);
    const { page, permission, role } = requirePage(ctx.db, user.id, request.params.id, "edit");
    const change = readPageChange(bodyObject(request.body));
    const touchesText = ["title", "icon", "cover_image", "content", "page_width"].some((k) => k in change);
    if (touchesText && page.locked_by && page.locked_by !== user.id) throw forbidden("This page is locked");
    if (change.clear_parent) change.parent_id = null;
    else if (change.parent_id) checkParent(user.id, page.workspace_id, change.parent_id, page.id);
    delete change.clear_parent;
    const contentChanged = change.content !== undefined && JSON.stringify(change.content) !== page.content;
    ctx.db.transaction(() => {
      updatePage(ctx.db, page.id, change, ctx.nowIso());
      const updated = findPage(ctx.db, page.id)!;
      if (contentChanged) snapshotPage(ctx.db, page.id, updated.title, updated.content, user.id, ctx.now());
      if (change.title !== undefined && page.page_type === "database") {
        const database = findDatabaseByPage(ctx.db, page.id);
        if (database) setDatabaseTitle(ctx.db, database.id, change.title, ctx.nowIso());
      }
    })();
    // A page moved out from under a shared page is no longer reached through that share.
    if (change.parent_id !== undefined && change.parent_id !== page.parent_id) ctx.accessChanged();
    return pageRecord(findPage(ctx.db, page.id)!, {
      withContent: true,
      permission: recordPermission(role, permission),
    });
  });

  app.delete<{ Params: { id: string } }>("/api/v1/pages/:id", async (request, reply) => {
    const { page } = requirePage(ctx.db, currentUser(request).id, request.params.id, "manage");
    ctx.db.transaction(() => trashPage(ctx.db, page.id, ctx.nowIso()))();
    return reply.code(204).send();
  });

  app.get<{ Params: { id: string } }>("/api/v1/workspaces/:id/trash", async (request) => {
    const { role } = requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    purgeTrashedPages(ctx);
    const permission = listedPermission(role);
    return listTrash(ctx.db, request.params.id).map((p) => pageRecord(p, { withContent: false, permission }));
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/restore", async (request, reply) => {
    const { page } = requirePage(ctx.db, currentUser(request).id, request.params.id, "manage", { trashed: true });
    if (page.deleted_root !== page.id) throw badRequest("Restore the page that was moved to the trash");
    ctx.db.transaction(() => restorePage(ctx.db, page.id, ctx.nowIso()))();
    return reply.code(204).send();
  });

  app.delete<{ Params: { id: string } }>("/api/v1/pages/:id/purge", async (request, reply) => {
    const { page } = requirePage(ctx.db, currentUser(request).id, request.params.id, "administer", { trashed: true });
    purge(ctx, page);
    return reply.code(204).send();
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/duplicate", async (request, reply) => {
    const user = currentUser(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "manage");
    const copy = ctx.db.transaction(() => duplicatePageTree(ctx.db, page, user.id, ctx.nowIso()))();
    reply.code(201);
    return pageRecord(findPage(ctx.db, copy.id)!, { withContent: true });
  });

  app.get<{ Params: { id: string }; Querystring: { q?: string } }>("/api/v1/workspaces/:id/search", async (request) => {
    requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    const q = (request.query.q ?? "").trim();
    if (!q) return [];
    return searchPages(ctx.db, request.params.id, q).map((p) => ({
      id: p.id,
      title: p.title,
      icon: p.icon,
      headline: headline(p.content_text, q),
    }));
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/lock", async (request) => {
    const user = currentUser(request);
    const { page, permission, role } = requirePage(ctx.db, user.id, request.params.id, "edit");
    if (page.locked_by && page.locked_by !== user.id) throw forbidden("This page is locked by someone else");
    setLock(ctx.db, page.id, user.id, ctx.nowIso());
    return pageRecord(findPage(ctx.db, page.id)!, {
      withContent: true,
      permission: recordPermission(role, permission),
    });
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/unlock", async (request) => {
    const user = currentUser(request);
    const { page, permission, role } = requirePage(ctx.db, user.id, request.params.id, "edit");
    if (page.locked_by && page.locked_by !== user.id && !roleAllows(role, "manage")) {
      throw forbidden("Only the person who locked the page or a workspace admin can unlock it");
    }
    setLock(ctx.db, page.id, null, ctx.nowIso());
    return pageRecord(findPage(ctx.db, page.id)!, {
      withContent: true,
      permission: recordPermission(role, permission),
    });
  });
}

export function purge(ctx: Ctx, page: PageRow): void {
  const ids = ctx.db.transaction(() => purgePage(ctx.db, page.id))();
  for (const id of ids) ctx.resetCollabDocument(id);
}
