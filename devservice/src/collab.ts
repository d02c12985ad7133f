// Real-time collaboration: a Hocuspocus server with one Yjs document per page id, admitted by the
// access token and the page's rights, and kept in the service database.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { Hocuspocus, type Connection } from "@hocuspocus/server";
import { WebSocketServer } from "ws";
import * as Y from "yjs";
import type { Ctx } from "./context.js";
import { findPage } from "./db/pages.js";
import { findUserById } from "./db/users.js";
import { pagePermission } from "./access.js";
import type { Permission } from "./db/pages.js";

export interface Collab {
  handleUpgrade(request: IncomingMessage, socket: Duplex, head: Buffer): void;
  resetDocument(pageId: string): void;
  /** Closes every live connection whose user no longer has the right it was admitted with. */
  recheckAccess(): void;
  /** Ends every live document without storing it (used when all data is reset). */
  resetAll(): void;
  close(): Promise<void>;
}

const LOAD_STATE = "SELECT state FROM collab_documents WHERE page_id = ?";
const SAVE_STATE = `INSERT INTO collab_documents (page_id, state, updated_at) VALUES (?, ?, ?)
  ON CONFLICT (page_id) DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at`;

// The protocol's "forbidden" close: the client tries again and is refused, or admitted read-only.
const FORBIDDEN = { code: 4403, reason: "Forbidden" };

/** What a connection was admitted with, and at which count of rights changes it was last checked. */
interface Admission {
  user: { id: string; name: string };
  permission: Permission;
  checkedAt: number;
}

export function createCollab(ctx: Ctx): Collab {
  /** The right the user has on the live page now, or nothing. */
  const admit = (userId: string, pageId: string): Permission | undefined => {
    const page = findPage(ctx.db, pageId);
    if (!page || page.deleted_at || !findUserById(ctx.db, userId)) return undefined;
    return pagePermission(ctx.db, userId, page);
  };
  let rightsChanges = 0;
  /** False (and the connection closed) when the user lost access or the edit right since admission. */
  const stillAllowed = (connection: Connection, pageId: string): boolean => {
    const admission = connection.context as Admission;
    if (admission.checkedAt === rightsChanges) return true;
    const now = admit(admission.user.id, pageId);
    if (now === admission.permission || (now === "edit" && admission.permission === "view")) {
      admission.checkedAt = rightsChanges;
      return true;
    }
    // Read-only first, so that nothing still on its way from this connection reaches the document.
    connection.readOnly = true;
    connection.close(FORBIDDEN);
    return false;
  };

  // A reset (version restore, purge) bumps the page's generation; a document loaded before it is not stored.
  const generation = new Map<string, number>();
  let epoch = 0;
  const loadedAt = new WeakMap<Y.Doc, number>();

  const hocuspocus = new Hocuspocus({
    quiet: true,
    stopOnSignals: false,
    timeout: ctx.config.collabTimeoutMs,
    debounce: 1000,
    maxDebounce: 5000,
    async onAuthenticate({ token, documentName, connection }) {
      const claims = ctx.tokens.verify(token ?? "", ctx.now());
      const user = claims ? findUserById(ctx.db, claims.sub) : undefined;
      if (!user) throw new Error("Unauthorized");
      const page = findPage(ctx.db, documentName);
      if (!page || page.deleted_at) throw new Error("Page not found");
      const permission = pagePermission(ctx.db, user.id, page);
      if (!permission) throw new Error("Forbidden");
      if (permission === "view") connection.readOnly = true;
      const admission: Admission = { user: { id: user.id, name: user.name }, permission, checkedAt: rightsChanges };
      return admission;
    },
    // Catches a rights change that happened while the connection was still being set up.
    async beforeHandleMessage({ connection, documentName }) {
      stillAllowed(connection, documentName);
    },
    async onLoadDocument({ document, documentName }) {
      loadedAt.set(document, (generation.get(documentName) ?? 0) + epoch * 1e9);
      const row = ctx.db.prepare(LOAD_STATE).get(documentName) as { state: Buffer } | undefined;
      if (row) Y.applyUpdate(document, new Uint8Array(row.state));
      return document;
    },
    async onStoreDocument({ document, documentName }) {
      if (loadedAt.get(document) !== (generation.get(documentName) ?? 0) + epoch * 1e9) return;
      const page = findPage(ctx.db, documentName);
      if (!page) return;
      ctx.db.prepare(SAVE_STATE).run(documentName, Buffer.from(Y.encodeStateAsUpdate(document)), ctx.nowIso());
    },
  });

  const wss = new WebSocketServer({ noServer: true });

  return {
    handleUpgrade(request, socket, head) {
      wss.handleUpgrade(request, socket, head, (ws) => hocuspocus.handleConnection(ws, request));
    },
    resetDocument(pageId) {
      generation.set(pageId, (generation.get(pageId) ?? 0) + 1);
      hocuspocus.closeConnections(pageId);
    },
    recheckAccess() {
      rightsChanges++;
      for (const document of hocuspocus.documents.values()) {
        for (const connection of document.getConnections()) stillAllowed(connection, document.name);
      }
    },
    resetAll() {
      epoch++;
      hocuspocus.closeConnections();
    },
    async close() {
      // destroy() closes every connection and resolves once the documents are stored and unloaded.
      let timer: NodeJS.Timeout | undefined;
      await Promise.race([hocuspocus.destroy(), new Promise((resolve) => (timer = setTimeout(resolve, 3000)))]);
      clearTimeout(timer);
      await new Promise<void>((resolve) => wss.close(() => resolve()));
    },
  };
}
