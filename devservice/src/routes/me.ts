// The signed-in user's own account: profile, password, preferences, export, deletion, storage.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  findUserById,
  getPreferences,
  savePreferences,
  updatePasswordHash,
  updateUserName,
  userRecord,
} from "../db/users.js";
import { listInvitationsForEmail, listWorkspacesOfUser } from "../db/workspaces.js";
import { fileRecord, listFilesOfUser, usedBytes } from "../db/files.js";
import { revokeOtherSessions } from "../db/sessions.js";
import { checkPasswordStrength, hashPassword, verifyPassword } from "../auth/passwords.js";
import { badRequest, forbidden } from "../http/errors.js";
import { bodyObject, isObject, optionalString, parseJsonColumn, requiredString } from "../util.js";
import { listFavorites } from "../db/favorites.js";
import { deleteAccount } from "../account_deletion.js";

export function registerMeRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get("/api/v1/me", async (request) => userRecord(currentUser(request)));

  app.patch("/api/v1/me", async (request) => {
    const user = currentUser(request);
    const name = requiredString(bodyObject(request.body), "name").trim();
    if (name.length > 200) throw badRequest("Name is too long");
    updateUserName(ctx.db, user.id, name, ctx.nowIso());
    return userRecord(findUserById(ctx.db, user.id)!);
  });

  app.patch("/api/v1/me/password", async (request, reply) => {
    const user = currentUser(request);
    const body = bodyObject(request.body);
    const current = optionalString(body, "current_password") ?? "";
    const next = requiredString(body, "new_password");
    if (user.password_hash && !(await verifyPassword(current, user.password_hash)))
      throw badRequest("Current password is incorrect");
    const weak = checkPasswordStrength(next);
    if (weak) throw badRequest(weak);
    const hash = await hashPassword(next, ctx.config.scryptCost);
    ctx.db.transaction(() => {
      updatePasswordHash(ctx.db, user.id, hash, ctx.nowIso());
      // Whoever knew the old password is signed out everywhere but here.
      revokeOtherSessions(ctx.db, user.id, request.sessionId, ctx.nowIso());
    })();
    return reply.code(204).send();
  });

  app.delete("/api/v1/me", async (request, reply) => {
    const user = currentUser(request);
    const body = bodyObject(request.body);
    if ((optionalString(body, "confirm") ?? "").trim().toUpperCase() !== "DELETE")
      throw badRequest('Type "DELETE" to confirm');
    if (user.password_hash && !(await verifyPassword(optionalString(body, "password") ?? "", user.password_hash))) {
      throw forbidden("Password is incorrect");
    }
    deleteAccount(ctx, user.id);
    return reply.code(204).send();
  });

  app.get("/api/v1/me/preferences", async (request) => getPreferences(currentUser(request)));

  app.patch("/api/v1/me/preferences", async (request) => {
    const user = currentUser(request);
    const body = bodyObject(request.body);
    if (body.pinned_toolbar_items !== undefined && !Array.isArray(body.pinned_toolbar_items)) {
      throw badRequest("pinned_toolbar_items must be an array");
    }
    if (body.ai_settings !== undefined && !isObject(body.ai_settings))
      throw badRequest("ai_settings must be an object");
    const merged = { ...getPreferences(user), ...body };
    savePreferences(ctx.db, user.id, merged, ctx.nowIso());
    return getPreferences(findUserById(ctx.db, user.id)!);
  });

  app.get("/api/v1/me/invitations", async (request) =>
    listInvitationsForEmail(ctx.db, currentUser(request).email, ctx.nowIso()),
  );

  app.get("/api/v1/me/storage", async (request) => {
    const user = currentUser(request);
    return {
      used_bytes: usedBytes(ctx.db, user.id),
      limit_bytes: ctx.config.storageLimitBytes,
      files: listFilesOfUser(ctx.db, user.id).map(fileRecord),
    };
  });

  app.get("/api/v1/me/export", async (request, reply) => {
    const user = currentUser(request);
    const data = exportUserData(ctx, user.id);
    const date = ctx.nowIso().slice(0, 10);
    return reply
      .header("Content-Disposition", `attachment; filename="ombry-data-export-${date}.json"`)
      .type("application/json; charset=utf-8")
      .send(JSON.stringify(data, null, 2));
  });
}

function exportUserData(ctx: Ctx, userId: string): unknown {
  const db = ctx.db;
  const user = findUserById(db, userId)!;
  const workspaces = listWorkspacesOfUser(db, userId).map((w) => {
    const pages = (
      db.prepare("SELECT * FROM pages WHERE workspace_id = ? AND deleted_at IS NULL ORDER BY position").all(w.id) as {
        id: string;
        parent_id: string | null;
        title: string;
        icon: string | null;
        content: string | null;
        page_type: string;
        created_at: string;
        updated_at: string;
      }[]
    ).map((p) => ({
      id: p.id,
      parent_id: p.parent_id,
      title: p.title,
      icon: p.icon,
      page_type: p.page_type,
      content: parseJsonColumn(p.content, null),
      created_at: p.created_at,
      updated_at: p.updated_at,
    }));
    const databases = (
      db.prepare("SELECT id, page_id, title FROM databases WHERE workspace_id = ?").all(w.id) as {
        id: string;
        page_id: string;
        title: string;
      }[]
    ).map((d) => ({
      ...d,
      properties: (
        db
          .prepare("SELECT id, name, type, config FROM database_properties WHERE database_id = ? ORDER BY position")
          .all(d.id) as {
          config: string;
        }[]
      ).map((p) => ({ ...p, config: parseJsonColumn(p.config, {}) })),
      rows: (
        db
          .prepare("SELECT id, cells, created_at FROM database_rows WHERE database_id = ? ORDER BY position")
          .all(d.id) as {
          cells: string;
        }[]
      ).map((r) => ({ ...r, cells: parseJsonColumn(r.cells, {}) })),
    }));
    return { id: w.id, name: w.name, role: w.role, pages, databases };
  });
  const comments = db
    .prepare("SELECT id, page_id, parent_id, content, created_at FROM comments WHERE author_id = ?")
    .all(userId);
  return {
    exported_at: ctx.nowIso(),
    user: { ...userRecord(user), created_at: user.created_at },
    preferences: getPreferences(user),
    workspaces,
    favorites: listFavorites(db, userId),
    comments,
    files: listFilesOfUser(db, userId).map(fileRecord),
  };
}
