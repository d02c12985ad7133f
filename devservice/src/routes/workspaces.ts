// Workspaces and their members.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  insertWorkspace,
  listMembers,
  listWorkspacesOfUser,
  memberRole,
  removeMember,
  renameWorkspace,
  setMemberRole,
  ROLES,
  type Role,
} from "../db/workspaces.js";
import { requireWorkspace } from "../access.js";
import { badRequest, forbidden, notFound } from "../http/errors.js";
import { bodyObject, requiredString } from "../util.js";

function workspaceName(body: unknown): string {
  const name = requiredString(bodyObject(body), "name").trim();
  if (name.length > 200) throw badRequest("Name is too long");
  return name;
}

export function registerWorkspaceRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get("/api/v1/workspaces", async (request) => listWorkspacesOfUser(ctx.db, currentUser(request).id));

  app.post("/api/v1/workspaces", async (request, reply) => {
    const user = currentUser(request);
    const workspace = insertWorkspace(ctx.db, workspaceName(request.body), user.id, ctx.nowIso());
    reply.code(201);
    return { ...workspace, role: "owner" };
  });

  app.get<{ Params: { id: string } }>("/api/v1/workspaces/:id", async (request) => {
    const { workspace, role } = requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    return { ...workspace, role };
  });

  app.patch<{ Params: { id: string } }>("/api/v1/workspaces/:id", async (request) => {
    const user = currentUser(request);
    const { role } = requireWorkspace(ctx.db, user.id, request.params.id, "manage");
    renameWorkspace(ctx.db, request.params.id, workspaceName(request.body), ctx.nowIso());
    return { ...requireWorkspace(ctx.db, user.id, request.params.id, "read").workspace, role };
  });

  app.get<{ Params: { id: string } }>("/api/v1/workspaces/:id/members", async (request) => {
    requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "read");
    return listMembers(ctx.db, request.params.id);
  });

  app.patch<{ Params: { id: string; userId: string } }>(
    "/api/v1/workspaces/:id/members/:userId",
    async (request, reply) => {
      const user = currentUser(request);
      const { role: myRole } = requireWorkspace(ctx.db, user.id, request.params.id, "manage");
      const role = requiredString(bodyObject(request.body), "role") as Role;
      if (!ROLES.includes(role) || role === "owner") throw badRequest("Role must be admin, member or guest");
      const target = memberRole(ctx.db, request.params.id, request.params.userId);
      if (!target) throw notFound("Member not found");
      if (target === "owner") throw forbidden("The owner's role cannot be changed");
      if (myRole !== "owner" && (target === "admin" || role === "admin"))
        throw forbidden("Only the owner can change administrators");
      setMemberRole(ctx.db, request.params.id, request.params.userId, role);
      ctx.accessChanged();
      return reply.code(204).send();
    },
  );

  app.delete<{ Params: { id: string; userId: string } }>(
    "/api/v1/workspaces/:id/members/:userId",
    async (request, reply) => {
      const user = currentUser(request);
      const leaving = request.params.userId === user.id;
      const { role: myRole } = requireWorkspace(ctx.db, user.id, request.params.id, leaving ? "read" : "manage");
      const target = memberRole(ctx.db, request.params.id, request.params.userId);
      if (!target) throw notFound("Member not found");
      if (target === "owner") throw forbidden("The owner cannot be removed");
      if (!leaving && myRole !== "owner" && target === "admin")
        throw forbidden("Only the owner can remove administrators");
      removeMember(ctx.db, request.params.id, request.params.userId);
      ctx.accessChanged();
      return reply.code(204).send();
    },
  );
}
