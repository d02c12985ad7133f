// The user's notifications.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  clearNotifications,
  countUnread,
  deleteNotification,
  listNotifications,
  markAllRead,
  markRead,
} from "../db/notifications.js";
import { notFound } from "../http/errors.js";

export function registerNotificationRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get<{ Querystring: { unread?: string } }>("/api/v1/notifications", async (request) =>
    listNotifications(ctx.db, currentUser(request).id, request.query.unread === "true"),
  );

  app.get("/api/v1/notifications/unread-count", async (request) => ({
    count: countUnread(ctx.db, currentUser(request).id),
  }));

  app.patch<{ Params: { id: string } }>("/api/v1/notifications/:id/read", async (request, reply) => {
    if (!markRead(ctx.db, currentUser(request).id, request.params.id, ctx.nowIso()))
      throw notFound("Notification not found");
    return reply.code(204).send();
  });

  app.post("/api/v1/notifications/mark-all-read", async (request, reply) => {
    markAllRead(ctx.db, currentUser(request).id, ctx.nowIso());
    return reply.code(204).send();
  });

  app.delete<{ Params: { id: string } }>("/api/v1/notifications/:id", async (request, reply) => {
    if (!deleteNotification(ctx.db, currentUser(request).id, request.params.id))
      throw notFound("Notification not found");
    return reply.code(204).send();
  });

  app.delete("/api/v1/notifications", async (request, reply) => {
    clearNotifications(ctx.db, currentUser(request).id);
    return reply.code(204).send();
  });
}
