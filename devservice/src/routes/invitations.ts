// Invitations to a workspace, by e-mail and by their token link.
import type { FastifyInstance } from "fastify";
import { currentUser, userFromAuthorization, type Ctx } from "../context.js";
import {
  addMember,
  deleteInvitation,
  findInvitation,
  findInvitationByToken,
  insertInvitation,
  listOpenInvitations,
  markInvitationAccepted,
  memberRole,
  type Role,
} from "../db/workspaces.js";
import { findUserByEmail } from "../db/users.js";
import { insertNotification } from "../db/notifications.js";
import { requireWorkspace } from "../access.js";
import { badRequest, conflict, forbidden, notFound } from "../http/errors.js";
import { bodyObject, isoDaysFrom, optionalString, randomToken, requiredString } from "../util.js";
import { validEmail } from "./auth.js";

const INVITATION_DAYS = 7;
const INVITABLE: Role[] = ["admin", "member", "guest"];

export function registerInvitationRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get<{ Params: { id: string } }>("/api/v1/workspaces/:id/invitations", async (request) => {
    requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "manage");
    return listOpenInvitations(ctx.db, request.params.id, ctx.nowIso());
  });

  app.post<{ Params: { id: string } }>("/api/v1/workspaces/:id/invitations", async (request, reply) => {
    const user = currentUser(request);
    const { workspace, role: myRole } = requireWorkspace(ctx.db, user.id, request.params.id, "manage");
    const body = bodyObject(request.body);
    const email = validEmail(requiredString(body, "email"));
    const role = (optionalString(body, "role") ?? "member") as Role;
    if (!INVITABLE.includes(role)) throw badRequest("Role must be admin, member or guest");
    if (role === "admin" && myRole !== "owner") throw forbidden("Only the owner can invite administrators");
    const invitee = findUserByEmail(ctx.db, email);
    if (invitee && memberRole(ctx.db, workspace.id, invitee.id)) throw conflict("This person is already a member");
    const token = randomToken();
    const nowIso = ctx.nowIso();
    insertInvitation(
      ctx.db,
      {
        workspaceId: workspace.id,
        email,
        role,
        token,
        invitedBy: user.id,
        expiresAt: isoDaysFrom(ctx.now(), INVITATION_DAYS),
      },
      nowIso,
    );
    const link = `${ctx.config.appUrl}/invitation/${token}`;
    ctx.outbox.send(
      email,
      `${user.name} invited you to ${workspace.name}`,
      `Join the workspace "${workspace.name}" on Ombry:\n${link}\n`,
      ctx.now(),
    );
    if (invitee) {
      insertNotification(
        ctx.db,
        {
          userId: invitee.id,
          type: "invitation",
          title: `${user.name} invited you to ${workspace.name}`,
          body: `Role: ${role}`,
          pageId: null,
          commentId: null,
          actorId: user.id,
        },
        nowIso,
      );
    }
    reply.code(201);
    return { token };
  });

  app.delete<{ Params: { id: string; invitationId: string } }>(
    "/api/v1/workspaces/:id/invitations/:invitationId",
    async (request, reply) => {
      requireWorkspace(ctx.db, currentUser(request).id, request.params.id, "manage");
      if (!findInvitation(ctx.db, request.params.id, request.params.invitationId))
        throw notFound("Invitation not found");
      deleteInvitation(ctx.db, request.params.invitationId);
      return reply.code(204).send();
    },
  );

  // Open to visitors who are not signed in: the token itself is the permission to read it.
  app.get<{ Params: { token: string } }>(
    "/api/v1/invitations/:token",
    { config: { public: true } },
    async (request) => {
      const inv = findInvitationByToken(ctx.db, request.params.token);
      if (!inv || inv.accepted_at || inv.expires_at <= ctx.nowIso()) throw notFound("Invitation not found");
      const viewer = userFromAuthorization(ctx, request.headers.authorization);
      const { accepted_at: _accepted, ...record } = inv;
      return { ...record, already_member: viewer ? Boolean(memberRole(ctx.db, inv.workspace_id, viewer.id)) : false };
    },
  );

  app.post<{ Params: { token: string } }>("/api/v1/invitations/:token/accept", async (request, reply) => {
    const user = currentUser(request);
    const inv = findInvitationByToken(ctx.db, request.params.token);
    if (!inv || inv.accepted_at || inv.expires_at <= ctx.nowIso()) throw notFound("Invitation not found");
    if (inv.email.toLowerCase() !== user.email.toLowerCase())
      throw forbidden("This invitation was sent to another email address");
    ctx.db.transaction(() => {
      addMember(ctx.db, inv.workspace_id, user.id, inv.role, ctx.nowIso());
      markInvitationAccepted(ctx.db, inv.id, ctx.nowIso());
    })();
    return reply.code(204).send();
  });
}
