// Deleting an account removes the user's own data and nothing of other people's: shared workspaces pass to
// someone else, comments stay under a deleted author, and files that other pages still show stay.
import fs from "node:fs";
import path from "node:path";
import type { Ctx } from "./context.js";
import type { Db } from "./db/database.js";
import { deleteUser } from "./db/users.js";
import { revokeAllForUser } from "./db/sessions.js";
import { listFilesOfUser, type FileRow } from "./db/files.js";
import { conflict } from "./http/errors.js";

interface Handover {
  workspaceId: string;
  heirId: string;
}

/** Who takes over each workspace the user owns, and which workspaces have nobody else and go. */
function planWorkspaces(db: Db, userId: string): { handovers: Handover[]; removed: string[] } {
  const owned = db
    .prepare(
      "SELECT w.id, w.name FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.id WHERE m.user_id = ? AND m.role = 'owner'",
    )
    .all(userId) as { id: string; name: string }[];
  const handovers: Handover[] = [];
  const removed: string[] = [];
  for (const workspace of owned) {
    const others = db
      .prepare(
        `SELECT user_id, role FROM workspace_members WHERE workspace_id = ? AND user_id <> ?
         ORDER BY CASE role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 WHEN 'member' THEN 2 ELSE 3 END, created_at, rowid`,
      )
      .all(workspace.id, userId) as { user_id: string; role: string }[];
    const heir = others.find((m) => m.role !== "guest");
    if (heir) handovers.push({ workspaceId: workspace.id, heirId: heir.user_id });
    else if (others.length === 0) removed.push(workspace.id);
    else {
      throw conflict(
        `The workspace "${workspace.name}" has only guests besides you, so nobody can take it over. ` +
          "Make one of them a member or remove them, then delete your account.",
      );
    }
  }
  return { handovers, removed };
}

/** The workspace (and its owner) of a page or database row that stays and shows the file, if any. */
function keeperOfFile(
  db: Db,
  fileId: string,
  removedJson: string,
): { workspace_id: string; owner_id: string } | undefined {
  return db
    .prepare(
      `SELECT w.id AS workspace_id, w.owner_id FROM workspaces w WHERE w.id IN (
         SELECT p.workspace_id FROM pages p WHERE instr(p.content, @file) > 0 OR instr(p.cover_image, @file) > 0
         UNION SELECT d.workspace_id FROM database_rows r JOIN databases d ON d.id = r.database_id WHERE instr(r.cells, @file) > 0)
       AND w.id NOT IN (SELECT value FROM json_each(@removed)) ORDER BY w.created_at LIMIT 1`,
    )
    .get({ file: fileId, removed: removedJson }) as { workspace_id: string; owner_id: string } | undefined;
}

/** Deletes the account, or refuses (409) when a workspace it owns has nobody to take it over. */
export function deleteAccount(ctx: Ctx, userId: string): void {
  const db = ctx.db;
  const nowIso = ctx.nowIso();
  const filesToRemove = db.transaction((): FileRow[] => {
    const { handovers, removed } = planWorkspaces(db, userId);
    for (const { workspaceId, heirId } of handovers) {
      db.prepare("UPDATE workspaces SET owner_id = ?, updated_at = ? WHERE id = ?").run(heirId, nowIso, workspaceId);
      db.prepare("UPDATE workspace_members SET role = 'owner' WHERE workspace_id = ? AND user_id = ?").run(
        workspaceId,
        heirId,
      );
    }
    const removedJson = JSON.stringify(removed);
    const gone: FileRow[] = [];
    for (const file of listFilesOfUser(db, userId)) {
      const keeper = keeperOfFile(db, file.id, removedJson);
      if (keeper)
        db.prepare("UPDATE files SET user_id = ?, workspace_id = ? WHERE id = ?").run(
          keeper.owner_id,
          keeper.workspace_id,
          file.id,
        );
      else gone.push(file);
    }
    // Replies of others hang below the user's comments: those stay, under a deleted author.
    db.prepare("UPDATE comments SET author_id = NULL WHERE author_id = ?").run(userId);
    db.prepare("DELETE FROM workspaces WHERE id IN (SELECT value FROM json_each(?))").run(removedJson);
    revokeAllForUser(db, userId, nowIso);
    deleteUser(db, userId);
    return gone;
  })();
  for (const file of filesToRemove) fs.rmSync(path.join(ctx.filesDir, file.stored_name), { force: true });
  ctx.accessChanged();
}
