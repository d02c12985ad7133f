// The one place that decides who may touch which workspace, page, database and file.
import type { Db } from "./db/database.js";
import { findWorkspace, memberRole, type Role, type WorkspaceRow } from "./db/workspaces.js";
import { ancestorIds, findPage, type PageRow, type Permission } from "./db/pages.js";
import { sharePermission } from "./db/shares.js";
import { findDatabase, type DatabaseRow } from "./db/databases.js";
import { forbidden, notFound } from "./http/errors.js";

export type WorkspaceNeed = "read" | "write" | "manage";

const ROLE_RIGHTS: Record<Role, WorkspaceNeed[]> = {
  owner: ["read", "write", "manage"],
  admin: ["read", "write", "manage"],
  member: ["read", "write"],
  guest: ["read"],
};

export function roleAllows(role: Role | undefined, need: WorkspaceNeed): boolean {
  return role !== undefined && ROLE_RIGHTS[role].includes(need);
}

export function requireWorkspace(
  db: Db,
  userId: string,
  workspaceId: string,
  need: WorkspaceNeed,
): { workspace: WorkspaceRow; role: Role } {
  const workspace = findWorkspace(db, workspaceId);
  if (!workspace) throw notFound("Workspace not found");
  const role = memberRole(db, workspaceId, userId);
  if (!role) throw forbidden("You do not have access to this workspace");
  if (!roleAllows(role, need)) throw forbidden("You do not have permission to do this in this workspace");
  return { workspace, role };
}

const roleToPermission = (role: Role | undefined): Permission | undefined =>
  role === undefined ? undefined : role === "guest" ? "view" : "edit";

/** What the user may do with the page: by workspace role, or by a share of it or of a page above it. */
export function pagePermission(db: Db, userId: string, page: PageRow): Permission | undefined {
  const byRole = roleToPermission(memberRole(db, page.workspace_id, userId));
  if (byRole === "edit") return "edit";
  const byShare = sharePermission(db, userId, [page.id, ...ancestorIds(db, page.id)]);
  return byShare === "edit" ? "edit" : (byRole ?? byShare);
}

/**
 * The `permission` that a page record carries. Pages of the user's own workspaces carry none (the page view
 * then offers locking); a page reached through a share, or as a workspace guest, carries the right it gives.
 */
export function recordPermission(role: Role | undefined, permission: Permission): Permission | undefined {
  return roleAllows(role, "write") ? undefined : permission;
}

/** The `permission` of the pages in a workspace listing, by the user's role there. */
export function listedPermission(role: Role): Permission | undefined {
  return recordPermission(role, "view");
}

export type PageNeed = "view" | "edit" | "manage" | "administer";

export interface PageAccess {
  page: PageRow;
  permission: Permission;
  role: Role | undefined;
}

/**
 * The page when the user may act on it. "manage" (sharing, trashing, restoring, duplicating) needs the edit right of a
 * workspace member, not only of a share; "administer" (deleting for good) needs a workspace owner or admin.
 * Trashed pages are found only when asked for.
 */
export function requirePage(
  db: Db,
  userId: string,
  pageId: string,
  need: PageNeed,
  opts: { trashed?: boolean } = {},
): PageAccess {
  const page = findPage(db, pageId);
  if (!page) throw notFound("Page not found");
  if (Boolean(page.deleted_at) !== Boolean(opts.trashed))
    throw notFound(opts.trashed ? "Page is not in the trash" : "Page not found");
  const permission = pagePermission(db, userId, page);
  if (!permission) throw forbidden("You do not have access to this page");
  const role = memberRole(db, page.workspace_id, userId);
  if (need === "edit" && permission !== "edit") throw forbidden("You can only view this page");
  if (need === "manage" && !roleAllows(role, "write")) throw forbidden("You do not have permission to do this");
  if (need === "administer" && !roleAllows(role, "manage"))
    throw forbidden("Only workspace owners and admins can delete pages permanently");
  return { page, permission, role };
}

export interface DatabaseAccess extends PageAccess {
  database: DatabaseRow;
}

/** A database is reached through its page: the page's rights are the database's rights. */
export function requireDatabase(db: Db, userId: string, databaseId: string, need: "view" | "edit"): DatabaseAccess {
  const database = findDatabase(db, databaseId);
  if (!database) throw notFound("Database not found");
  const access = requirePage(db, userId, database.page_id, need);
  return { ...access, database };
}

export function requireAdmin(isAdmin: number): void {
  if (isAdmin !== 1) throw forbidden("Administrator rights required");
}
