// The user's favourite pages.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import { addFavorite, listFavorites, removeFavorite } from "../db/favorites.js";
import { pagePermission, requirePage } from "../access.js";
import { findPage } from "../db/pages.js";

export function registerFavoriteRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get("/api/v1/favorites", async (request) => {
    const user = currentUser(request);
    // A favourite of a page that the user can no longer open is left out.
    return listFavorites(ctx.db, user.id).filter((f) => {
      const page = findPage(ctx.db, f.page_id);
      return page !== undefined && pagePermission(ctx.db, user.id, page) !== undefined;
    });
  });

  app.post<{ Params: { id: string } }>("/api/v1/pages/:id/favorite", async (request, reply) => {
    const user = currentUser(request);
    requirePage(ctx.db, user.id, request.params.id, "view");
    reply.code(201);
    return addFavorite(ctx.db, user.id, request.params.id, ctx.nowIso());
  });

  app.delete<{ Params: { id: string } }>("/api/v1/pages/:id/favorite", async (request, reply) => {
    removeFavorite(ctx.db, currentUser(request).id, request.params.id);
    return reply.code(204).send();
  });
}
