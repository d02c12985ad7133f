// Workspaces, their members and invitations.
import type { Db } from "./database.js";
import { newId } from "../util.js";

export type Role = "owner" | "admin" | "member" | "guest";
export const ROLES: readonly Role[] = ["owner", "admin", "member", "guest"];

export interface WorkspaceRow {
  id: string;
  name: string;
  slug: string;
  owner_id: string;
  created_at: string;
  updated_at: string;
}

export interface WorkspaceRecord extends WorkspaceRow {
  role: Role;
}

function slugify(name: string): string {
  const base = name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return (base || "workspace").slice(0, 48);
}

export function insertWorkspace(db: Db, name: string, ownerId: string, now: string): WorkspaceRow {
  const id = newId();
  const slug = `${slugify(name)}-${id.slice(0, 8)}`;
  db.prepare("INSERT INTO workspaces (id, name, slug, owner_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)").run(
    id,
    name,
    slug,
    ownerId,
    now,
    now,
  );
  db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role, created_at) VALUES (?, ?, 'owner', ?)").run(
    id,
    ownerId,
    now,
  );
  return findWorkspace(db, id)!;
}

export function findWorkspace(db: Db, id: string): WorkspaceRow | undefined {
  return db.prepare("SELECT * FROM workspaces WHERE id = ?").get(id) as WorkspaceRow | undefined;
}

export function renameWorkspace(db: Db, id: string, name: string, now: string): void {
  db.prepare("UPDATE workspaces SET name = ?, updated_at = ? WHERE id = ?").run(name, now, id);
}

export function listWorkspacesOfUser(db: Db, userId: string): WorkspaceRecord[] {
  return db
    .prepare(
      `SELECT w.*, m.role FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.id
       WHERE m.user_id = ? ORDER BY m.created_at, w.name`,
    )
    .all(userId) as WorkspaceRecord[];
}

export function memberRole(db: Db, workspaceId: string, userId: string): Role | undefined {
  const row = db
    .prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?")
    .get(workspaceId, userId) as { role: Role } | undefined;
  return row?.role;
}

export interface MemberRecord {
  user_id: string;
  name: string;
  email: string;
  role: Role;
}

export function listMembers(db: Db, workspaceId: string): MemberRecord[] {
  return db
    .prepare(
      `SELECT m.user_id, u.name, u.email, m.role FROM workspace_members m JOIN users u ON u.id = m.user_id
       WHERE m.workspace_id = ?
       ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 WHEN 'member' THEN 2 ELSE 3 END, u.name`,
    )
    .all(workspaceId) as MemberRecord[];
}

export function addMember(db: Db, workspaceId: string, userId: string, role: Role, now: string): void {
  db.prepare(
    `INSERT INTO workspace_members (workspace_id, user_id, role, created_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (workspace_id, user_id) DO NOTHING`,
  ).run(workspaceId, userId, role, now);
}

export function setMemberRole(db: Db, workspaceId: string, userId: string, role: Role): void {
  db.prepare("UPDATE workspace_members SET role = ? WHERE workspace_id = ? AND user_id = ?").run(
    role,
    workspaceId,
    userId,
  );
}

export function removeMember(db: Db, workspaceId: string, userId: string): void {
  db.prepare("DELETE FROM workspace_members WHERE workspace_id = ? AND user_id = ?").run(workspaceId, userId);
}

export interface InvitationRow {
  id: string;
  workspace_id: string;
  email: string;
  role: Role;
  token: string;
  invited_by: string | null;
  expires_at: string;
  accepted_at: string | null;
  created_at: string;
}

export interface InvitationRecord {
  id: string;
  email: string;
  role: Role;
  expires_at: string;
  token: string;
  workspace_id: string;
  workspace_name: string;
  invited_by_name: string | null;
  created_at: string;
}

const INVITATION_SELECT = `
  SELECT i.id, i.email, i.role, i.expires_at, i.token, i.workspace_id, w.name AS workspace_name,
         u.name AS invited_by_name, i.created_at
  FROM invitations i JOIN workspaces w ON w.id = i.workspace_id LEFT JOIN users u ON u.id = i.invited_by`;

export function insertInvitation(
  db: Db,
  inv: { workspaceId: string; email: string; role: Role; token: string; invitedBy: string; expiresAt: string },
  now: string,
): string {
  const id = newId();
  db.prepare(
    `INSERT INTO invitations (id, workspace_id, email, role, token, invited_by, expires_at, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, inv.workspaceId, inv.email.trim(), inv.role, inv.token, inv.invitedBy, inv.expiresAt, now);
  return id;
}

export function listOpenInvitations(db: Db, workspaceId: string, now: string): InvitationRecord[] {
  return db
    .prepare(
      `${INVITATION_SELECT} WHERE i.workspace_id = ? AND i.accepted_at IS NULL AND i.expires_at > ? ORDER BY i.created_at`,
    )
    .all(workspaceId, now) as InvitationRecord[];
}

export function listInvitationsForEmail(db: Db, email: string, now: string): InvitationRecord[] {
  return db
    .prepare(
      `${INVITATION_SELECT} WHERE i.email = ? AND i.accepted_at IS NULL AND i.expires_at > ? ORDER BY i.created_at`,
    )
    .all(email, now) as InvitationRecord[];
}

export function findInvitationByToken(
  db: Db,
  token: string,
): (InvitationRecord & { accepted_at: string | null }) | undefined {
  return db
    .prepare(`${INVITATION_SELECT.replace("i.created_at", "i.created_at, i.accepted_at")} WHERE i.token = ?`)
    .get(token) as (InvitationRecord & { accepted_at: string | null }) | undefined;
}

export function findInvitation(db: Db, workspaceId: string, id: string): InvitationRow | undefined {
  return db.prepare("SELECT * FROM invitations WHERE id = ? AND workspace_id = ?").get(id, workspaceId) as
    InvitationRow | undefined;
}

export function deleteInvitation(db: Db, id: string): void {
  db.prepare("DELETE FROM invitations WHERE id = ?").run(id);
}

export function markInvitationAccepted(db: Db, id: string, now: string): void {
  db.prepare("UPDATE invitations SET accepted_at = ? WHERE id = ?").run(now, id);
}
