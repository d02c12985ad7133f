// Databases with their properties, views and rows.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  databaseRecord,
  deleteProperty,
  deleteRow,
  deleteView,
  findDatabaseByPage,
  findProperty,
  findRow,
  findView,
  insertDatabase,
  insertProperty,
  insertRow,
  insertView,
  listLiveDatabases,
  listProperties,
  listViews,
  reorderProperties,
  touchDatabase,
  updateProperty,
  updateRow,
  updateView,
} from "../db/databases.js";
import { insertPage } from "../db/pages.js";
import { requireDatabase, requirePage, requireWorkspace } from "../access.js";
import { badRequest, notFound } from "../http/errors.js";
import { listRowsWithQuery } from "../rows_listing.js";
import { refuseFormulaCycle } from "../formula_cycles.js";
import { bodyObject, isObject, newId, optionalNumber, optionalString, type Json, type JsonObject } from "../util.js";

function readConfig(body: JsonObject): Json | undefined {
  if (body.config === undefined) return undefined;
  if (body.config === null) return {};
  if (!isObject(body.config)) throw badRequest("config must be an object");
  return body.config;
}

function readCells(body: JsonObject): JsonObject | undefined {
  if (body.cells === undefined || body.cells === null) return undefined;
  if (!isObject(body.cells)) throw badRequest("cells must be an object");
  return body.cells;
}

// Types the client does not know are still kept: it shows them in a neutral form.
function readType(body: JsonObject): string | undefined {
  const type = optionalString(body, "type");
  if (type !== undefined && type.trim() === "") throw badRequest("type must not be empty");
  return type;
}

export function registerDatabaseRoutes(app: FastifyInstance, ctx: Ctx): void {
  type DbParams = { Params: { id: string } };
  type ItemParams = { Params: { id: string; itemId: string } };

  app.get<DbParams>("/api/v1/workspaces/:id/databases", async (request) => {
    requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    return listLiveDatabases(ctx.db, request.params.id).map((d) => databaseRecord(ctx.db, d));
  });

  app.post<DbParams>("/api/v1/workspaces/:id/databases", async (request, reply) => {
    const user = currentUser(request);
    const workspaceId = request.params.id;
    requireWorkspace(ctx.db, user.id, workspaceId, "write");
    const body = bodyObject(request.body);
    const title = optionalString(body, "title") ?? "Untitled Database";
    const parentId = optionalString(body, "parent_id") ?? null;
    if (parentId) {
      const { page: parent } = requirePage(ctx.db, user.id, parentId, "edit");
      if (parent.workspace_id !== workspaceId) throw badRequest("Parent page belongs to another workspace");
    }
    const nowIso = ctx.nowIso();
    const database = ctx.db.transaction(() => {
      const page = insertPage(
        ctx.db,
        { workspaceId, parentId, title, icon: null, content: undefined, pageType: "database", createdBy: user.id },
        nowIso,
      );
      const d = insertDatabase(ctx.db, { workspaceId, pageId: page.id, title, createdBy: user.id }, nowIso);
      insertView(
        ctx.db,
        { databaseId: d.id, name: "Table view", type: "table", config: {}, createdBy: user.id },
        nowIso,
      );
      return d;
    })();
    reply.code(201);
    return databaseRecord(ctx.db, database);
  });

  app.get<DbParams>("/api/v1/databases/:id", async (request) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "view");
    return databaseRecord(ctx.db, database);
  });

  app.get<DbParams>("/api/v1/pages/:id/database", async (request) => {
    const { page } = requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    const database = findDatabaseByPage(ctx.db, page.id);
    if (!database) throw notFound("This page has no database");
    return databaseRecord(ctx.db, database);
  });

  // Properties

  app.get<DbParams>("/api/v1/databases/:id/properties", async (request) => {
    requireDatabase(ctx.db, currentUser(request).id, request.params.id, "view");
    return listProperties(ctx.db, request.params.id);
  });

  app.post<DbParams>("/api/v1/databases/:id/properties", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    const body = bodyObject(request.body);
    const name = optionalString(body, "name") ?? "";
    const type = readType(body) ?? "text";
    const config = readConfig(body) ?? {};
    const id = newId();
    refuseFormulaCycle(listProperties(ctx.db, database.id), { id, type, config });
    const property = insertProperty(ctx.db, { id, databaseId: database.id, name, type, config }, ctx.nowIso());
    touchDatabase(ctx.db, database.id, ctx.nowIso());
    reply.code(201);
    return property;
  });

  app.post<DbParams>("/api/v1/databases/:id/properties/reorder", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    const ids = bodyObject(request.body).ordered_ids;
    if (!Array.isArray(ids) || !ids.every((id) => typeof id === "string"))
      throw badRequest("ordered_ids must be an array of ids");
    const known = new Set(listProperties(ctx.db, database.id).map((p) => p.id));
    if (!ids.every((id) => known.has(id as string)))
      throw badRequest("ordered_ids names a property of another database");
    ctx.db.transaction(() => reorderProperties(ctx.db, database.id, ids as string[]))();
    return reply.code(204).send();
  });

  app.patch<ItemParams>("/api/v1/databases/:id/properties/:itemId", async (request) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    const stored = findProperty(ctx.db, database.id, request.params.itemId);
    if (!stored) throw notFound("Property not found");
    const body = bodyObject(request.body);
    const type = readType(body);
    const config = readConfig(body);
    refuseFormulaCycle(listProperties(ctx.db, database.id), {
      id: stored.id,
      type: type ?? stored.type,
      config: config ?? stored.config,
    });
    updateProperty(ctx.db, request.params.itemId, { name: optionalString(body, "name"), type, config });
    touchDatabase(ctx.db, database.id, ctx.nowIso());
    return findProperty(ctx.db, database.id, request.params.itemId);
  });

  app.delete<ItemParams>("/api/v1/databases/:id/properties/:itemId", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    if (!findProperty(ctx.db, database.id, request.params.itemId)) throw notFound("Property not found");
    ctx.db.transaction(() => deleteProperty(ctx.db, database.id, request.params.itemId))();
    return reply.code(204).send();
  });

  // Views

  app.get<DbParams>("/api/v1/databases/:id/views", async (request) => {
    requireDatabase(ctx.db, currentUser(request).id, request.params.id, "view");
    return listViews(ctx.db, request.params.id);
  });

  app.post<DbParams>("/api/v1/databases/:id/views", async (request, reply) => {
    const user = currentUser(request);
    const { database } = requireDatabase(ctx.db, user.id, request.params.id, "edit");
    const body = bodyObject(request.body);
    const type = readType(body) ?? "table";
    const view = insertView(
      ctx.db,
      {
        databaseId: database.id,
        name: optionalString(body, "name") ?? "View",
        type,
        config: readConfig(body) ?? {},
        createdBy: user.id,
      },
      ctx.nowIso(),
    );
    reply.code(201);
    return view;
  });

  app.patch<ItemParams>("/api/v1/databases/:id/views/:itemId", async (request) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    if (!findView(ctx.db, database.id, request.params.itemId)) throw notFound("View not found");
    const body = bodyObject(request.body);
    updateView(
      ctx.db,
      request.params.itemId,
      { name: optionalString(body, "name"), type: readType(body), config: readConfig(body) },
      ctx.nowIso(),
    );
    return findView(ctx.db, database.id, request.params.itemId);
  });

  app.delete<ItemParams>("/api/v1/databases/:id/views/:itemId", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    if (!findView(ctx.db, database.id, request.params.itemId)) throw notFound("View not found");
    deleteView(ctx.db, request.params.itemId);
    return reply.code(204).send();
  });

  // Rows

  app.get<DbParams & { Querystring: Record<string, string> }>("/api/v1/databases/:id/rows", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "view");
    return reply.type("application/json; charset=utf-8").send(listRowsWithQuery(ctx, database.id, request.query));
  });

  app.post<DbParams>("/api/v1/databases/:id/rows", async (request, reply) => {
    const user = currentUser(request);
    const { database } = requireDatabase(ctx.db, user.id, request.params.id, "edit");
    const body = bodyObject(request.body);
    const row = insertRow(
      ctx.db,
      {
        databaseId: database.id,
        cells: readCells(body) ?? {},
        createdBy: user.id,
        position: optionalNumber(body, "position"),
      },
      ctx.nowIso(),
    );
    reply.code(201);
    return row;
  });

  app.patch<ItemParams>("/api/v1/databases/:id/rows/:itemId", async (request) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    const body = bodyObject(request.body);
    const cells = readCells(body);
    const position = optionalNumber(body, "position");
    return ctx.db.transaction(() => {
      const row = findRow(ctx.db, database.id, request.params.itemId);
      if (!row) throw notFound("Row not found");
      // Merged cell by cell, so two people editing different cells of a row do not undo each other.
      updateRow(ctx.db, row.id, { cells: cells ? { ...row.cells, ...cells } : undefined, position }, ctx.nowIso());
      return findRow(ctx.db, database.id, row.id);
    })();
  });

  app.delete<ItemParams>("/api/v1/databases/:id/rows/:itemId", async (request, reply) => {
    const { database } = requireDatabase(ctx.db, currentUser(request).id, request.params.id, "edit");
    if (!findRow(ctx.db, database.id, request.params.itemId)) throw notFound("Row not found");
    deleteRow(ctx.db, request.params.itemId);
    return reply.code(204).send();
  });
}
