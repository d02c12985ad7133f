// File uploads into a workspace, downloads and deletion. Bytes are stored under generated names only.
import fs from "node:fs";
import path from "node:path";
import { pipeline } from "node:stream/promises";
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import { deleteFileRow, fileRecord, findFile, insertFile, usedBytes } from "../db/files.js";
import { memberRole } from "../db/workspaces.js";
import { requireWorkspace, roleAllows } from "../access.js";
import { badRequest, forbidden, HttpError, notFound } from "../http/errors.js";
import { newId } from "../util.js";

const MIME = /^[a-z0-9][a-z0-9!#$&^_.+-]*\/[a-z0-9][a-z0-9!#$&^_.+-]*$/i;

// Types a browser shows without running anything. Every other type could be a document with script
// (HTML, SVG, XML, scripts, unknown ones), so it is only ever downloaded, sandboxed.
const INERT_TYPES = new Set([
  "image/png",
  "image/jpeg",
  "image/jpg",
  "image/pjpeg",
  "image/gif",
  "image/webp",
  "image/avif",
  "image/bmp",
  "image/tiff",
  "image/x-icon",
  "image/vnd.microsoft.icon",
  "image/heic",
  "image/heif",
  "image/apng",
  "application/pdf",
  "text/plain",
  "application/zip",
  "application/x-zip-compressed",
  "application/gzip",
  "application/x-gzip",
  "application/x-tar",
  "application/x-7z-compressed",
  "application/vnd.rar",
  "application/x-rar-compressed",
  "application/x-bzip2",
  "application/x-xz",
  "application/zstd",
]);

function isInertType(contentType: string): boolean {
  const type = contentType.toLowerCase();
  return INERT_TYPES.has(type) || type.startsWith("audio/") || type.startsWith("video/");
}

function cleanFilename(name: string | undefined): string {
  const base = path
    .basename((name ?? "").replace(/\\/g, "/"))
    .replace(/[\u0000-\u001f\u007f]/g, "")
    .trim();
  return base.slice(0, 255) || "file";
}

function contentDisposition(kind: "inline" | "attachment", filename: string): string {
  const ascii = filename.replace(/[^\x20-\x7e]/g, "_").replace(/["\\]/g, "_");
  return `${kind}; filename="${ascii}"; filename*=UTF-8''${encodeURIComponent(filename)}`;
}

export function registerFileRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.post<{ Params: { id: string } }>("/api/v1/workspaces/:id/files", async (request, reply) => {
    const user = currentUser(request);
    requireWorkspace(ctx.db, user.id, request.params.id, "write");
    if (!request.isMultipart()) throw badRequest("Expected a multipart form with a file field");
    const part = await request.file({ limits: { fileSize: ctx.config.maxUploadBytes, files: 1 } });
    if (!part || part.fieldname !== "file") throw badRequest('The form needs one field named "file"');
    const id = newId();
    const storedName = id;
    const target = path.join(ctx.filesDir, storedName);
    try {
      await pipeline(part.file, fs.createWriteStream(target, { mode: 0o600 }));
    } catch (err) {
      fs.rmSync(target, { force: true }); // a cut-off upload leaves nothing behind
      throw err;
    }
    const size = fs.statSync(target).size;
    if (part.file.truncated) {
      fs.rmSync(target, { force: true });
      throw new HttpError(413, "File is too large");
    }
    if (usedBytes(ctx.db, user.id) + size > ctx.config.storageLimitBytes) {
      fs.rmSync(target, { force: true });
      throw new HttpError(413, "Storage limit reached");
    }
    const row = {
      id,
      workspace_id: request.params.id,
      user_id: user.id,
      filename: cleanFilename(part.filename),
      content_type: MIME.test(part.mimetype) ? part.mimetype.toLowerCase() : "application/octet-stream",
      size_bytes: size,
      stored_name: storedName,
      created_at: ctx.nowIso(),
    };
    insertFile(ctx.db, row);
    reply.code(201);
    return fileRecord(row);
  });

  // Served without a bearer token: images and links in pages load through plain element requests.
  // The random id is the capability.
  app.get<{ Params: { id: string } }>("/api/v1/files/:id", { config: { public: true } }, async (request, reply) => {
    const file = findFile(ctx.db, request.params.id);
    if (!file) throw notFound("File not found");
    const filePath = path.join(ctx.filesDir, file.stored_name);
    if (!fs.existsSync(filePath)) throw notFound("File not found");
    const inert = isInertType(file.content_type);
    reply
      .type(file.content_type)
      .header("Content-Length", String(file.size_bytes))
      .header("Content-Disposition", contentDisposition(inert ? "inline" : "attachment", file.filename))
      .header("X-Content-Type-Options", "nosniff")
      .header("Cache-Control", "private, max-age=3600");
    if (!inert) reply.header("Content-Security-Policy", "sandbox");
    return reply.send(fs.createReadStream(filePath));
  });

  app.delete<{ Params: { id: string } }>("/api/v1/files/:id", async (request, reply) => {
    const user = currentUser(request);
    const file = findFile(ctx.db, request.params.id);
    if (!file) throw notFound("File not found");
    const isAdmin = file.workspace_id ? roleAllows(memberRole(ctx.db, file.workspace_id, user.id), "manage") : false;
    if (file.user_id !== user.id && !isAdmin) throw forbidden("You can only delete your own files");
    deleteFileRow(ctx.db, file.id);
    fs.rmSync(path.join(ctx.filesDir, file.stored_name), { force: true });
    return reply.code(204).send();
  });
}
