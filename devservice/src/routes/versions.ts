// Version history of a page.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import { findVersion, listVersions, snapshotPage } from "../db/versions.js";
import { findPage, updatePage } from "../db/pages.js";
import { requirePage } from "../access.js";
import { forbidden, notFound } from "../http/errors.js";
import { parseJsonColumn } from "../util.js";

export function registerVersionRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get<{ Params: { id: string } }>("/api/v1/pages/:id/versions", async (request) => {
    requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    return listVersions(ctx.db, request.params.id);
  });

  app.get<{ Params: { id: string; versionId: string } }>("/api/v1/pages/:id/versions/:versionId", async (request) => {
    requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    const version = findVersion(ctx.db, request.params.id, request.params.versionId);
    if (!version) throw notFound("Version not found");
    return {
      id: version.id,
      page_id: version.page_id,
      title: version.title,
      content: parseJsonColumn(version.content, null),
      created_at: version.created_at,
    };
  });

  app.post<{ Params: { id: string; versionId: string } }>(
    "/api/v1/pages/:id/versions/:versionId/restore",
    async (request, reply) => {
      const user = currentUser(request);
      const { page } = requirePage(ctx.db, user.id, request.params.id, "edit");
      if (page.locked_by && page.locked_by !== user.id) throw forbidden("This page is locked");
      const version = findVersion(ctx.db, page.id, request.params.versionId);
      if (!version) throw notFound("Version not found");
      ctx.db.transaction(() => {
        updatePage(ctx.db, page.id, { content: parseJsonColumn(version.content, null) }, ctx.nowIso());
        const updated = findPage(ctx.db, page.id)!;
        snapshotPage(ctx.db, page.id, updated.title, updated.content, user.id, ctx.now());
        // The live document would otherwise win over the restored content.
        ctx.db.prepare("DELETE FROM collab_documents WHERE page_id = ?").run(page.id);
      })();
      ctx.resetCollabDocument(page.id);
      return reply.code(204).send();
    },
  );
}
