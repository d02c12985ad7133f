// Read-only public access to a page shared by link, and to the databases it shows.
import type { FastifyInstance } from "fastify";
import type { Ctx } from "../context.js";
import { findLink } from "../db/shares.js";
import { findPage, pageRecord, subtreeIds, type PageRow } from "../db/pages.js";
import { databaseRecord, findDatabase, findDatabaseByPage, type DatabaseRow } from "../db/databases.js";
import { notFound } from "../http/errors.js";
import { listRowsWithQuery } from "../rows_listing.js";

export function registerSharedRoutes(app: FastifyInstance, ctx: Ctx): void {
  const open = { config: { public: true } };

  const sharedPage = (token: string): PageRow => {
    const link = findLink(ctx.db, token);
    const page = link ? findPage(ctx.db, link.page_id) : undefined;
    if (!page || page.deleted_at) throw notFound("Shared page not found");
    return page;
  };

  /** The link reaches the page's own database, databases below it, and those its content embeds. */
  const sharedDatabase = (token: string, databaseId: string): DatabaseRow => {
    const page = sharedPage(token);
    const database = findDatabase(ctx.db, databaseId);
    if (!database || database.workspace_id !== page.workspace_id) throw notFound("Database not found");
    const below = subtreeIds(ctx.db, page.id).includes(database.page_id);
    const embedded = (page.content ?? "").includes(`"${database.id}"`);
    const dbPage = findPage(ctx.db, database.page_id);
    if ((!below && !embedded) || !dbPage || dbPage.deleted_at) throw notFound("Database not found");
    return database;
  };

  app.get<{ Params: { token: string } }>("/api/v1/shared/:token", open, async (request) => {
    const {
      created_by: _by,
      locked_by: _lock,
      ...record
    } = pageRecord(sharedPage(request.params.token), { withContent: true, permission: "view" });
    return record;
  });

  app.get<{ Params: { token: string } }>("/api/v1/shared/:token/database", open, async (request) => {
    const database = findDatabaseByPage(ctx.db, sharedPage(request.params.token).id);
    if (!database) throw notFound("This page has no database");
    return databaseRecord(ctx.db, database);
  });

  app.get<{ Params: { token: string; id: string } }>("/api/v1/shared/:token/databases/:id", open, async (request) =>
    databaseRecord(ctx.db, sharedDatabase(request.params.token, request.params.id)),
  );

  app.get<{ Params: { token: string; id: string }; Querystring: Record<string, string> }>(
    "/api/v1/shared/:token/databases/:id/rows",
    open,
    async (request, reply) =>
      reply
        .type("application/json; charset=utf-8")
        .send(listRowsWithQuery(ctx, sharedDatabase(request.params.token, request.params.id).id, request.query)),
  );
}
