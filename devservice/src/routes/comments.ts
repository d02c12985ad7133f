// Page comments with replies and resolving, notification mutes and mention notices.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import {
  deleteComment,
  findComment,
  insertComment,
  isMuted,
  listComments,
  setMuted,
  setResolved,
  threadParticipants,
  updateCommentContent,
} from "../db/comments.js";
import { requirePage, roleAllows } from "../access.js";
import { findUserById } from "../db/users.js";
import { badRequest, forbidden, notFound } from "../http/errors.js";
import { bodyObject, optionalString, requiredString } from "../util.js";
import { notifyAboutPage } from "../notify.js";

const MAX_COMMENT = 20_000;

const excerpt = (text: string): string => (text.length > 140 ? text.slice(0, 139) + "…" : text);

export function registerCommentRoutes(app: FastifyInstance, ctx: Ctx): void {
  type PageParams = { Params: { id: string } };
  type CommentParams = { Params: { id: string; commentId: string } };

  app.get<PageParams>("/api/v1/pages/:id/comments", async (request) => {
    requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
    return listComments(ctx.db, request.params.id);
  });

  app.post<PageParams>("/api/v1/pages/:id/comments", async (request, reply) => {
    const user = currentUser(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "view");
    const body = bodyObject(request.body);
    const content = requiredString(body, "content");
    if (content.length > MAX_COMMENT) throw badRequest("Comment is too long");
    let parentId = optionalString(body, "parent_id") ?? null;
    if (parentId) {
      const parent = findComment(ctx.db, page.id, parentId);
      if (!parent) throw notFound("Comment not found");
      parentId = parent.parent_id ?? parent.id; // replies to a reply join the same thread
    }
    const blockId = optionalString(body, "block_id") ?? null;
    const title = `"${page.title || "Untitled"}"`;
    const id = ctx.db.transaction(() => {
      const commentId = insertComment(
        ctx.db,
        { pageId: page.id, parentId, blockId, authorId: user.id, content },
        ctx.nowIso(),
      );
      if (parentId) {
        notifyAboutPage(ctx, {
          recipients: threadParticipants(ctx.db, parentId),
          actorId: user.id,
          pageId: page.id,
          type: "comment_reply",
          title: `${user.name} replied on ${title}`,
          body: excerpt(content),
          commentId,
        });
      } else if (page.created_by) {
        notifyAboutPage(ctx, {
          recipients: [page.created_by],
          actorId: user.id,
          pageId: page.id,
          type: "comment",
          title: `${user.name} commented on ${title}`,
          body: excerpt(content),
          commentId,
        });
      }
      return commentId;
    })();
    reply.code(201);
    return listComments(ctx.db, page.id)
      .flatMap((c) => [c, ...c.replies])
      .find((c) => c.id === id);
  });

  /** Authors change their own comments; workspace admins may remove any. */
  const ownComment = (request: { params: { id: string; commentId: string } }, userId: string, allowAdmin: boolean) => {
    const { page, role } = requirePage(ctx.db, userId, request.params.id, "view");
    const comment = findComment(ctx.db, page.id, request.params.commentId);
    if (!comment) throw notFound("Comment not found");
    if (comment.author_id !== userId && !(allowAdmin && roleAllows(role, "manage")))
      throw forbidden("You can only change your own comments");
    return comment;
  };

  app.patch<CommentParams>("/api/v1/pages/:id/comments/:commentId", async (request, reply) => {
    const user = currentUser(request);
    const comment = ownComment(request, user.id, false);
    const content = requiredString(bodyObject(request.body), "content");
    if (content.length > MAX_COMMENT) throw badRequest("Comment is too long");
    updateCommentContent(ctx.db, comment.id, content, ctx.nowIso());
    return reply.code(204).send();
  });

  app.delete<CommentParams>("/api/v1/pages/:id/comments/:commentId", async (request, reply) => {
    const comment = ownComment(request, currentUser(request).id, true);
    deleteComment(ctx.db, comment.id);
    return reply.code(204).send();
  });

  for (const [action, resolved] of [
    ["resolve", true],
    ["unresolve", false],
  ] as const) {
    app.post<CommentParams>(`/api/v1/pages/:id/comments/:commentId/${action}`, async (request, reply) => {
      const { page } = requirePage(ctx.db, currentUser(request).id, request.params.id, "view");
      const comment = findComment(ctx.db, page.id, request.params.commentId);
      if (!comment) throw notFound("Comment not found");
      setResolved(ctx.db, comment.id, resolved ? ctx.nowIso() : null);
      return reply.code(204).send();
    });
  }

  app.get<PageParams>("/api/v1/pages/:id/mute", async (request) => {
    const user = currentUser(request);
    requirePage(ctx.db, user.id, request.params.id, "view");
    return { muted: isMuted(ctx.db, user.id, request.params.id) };
  });

  for (const [method, muted] of [
    ["POST", true],
    ["DELETE", false],
  ] as const) {
    app.route<PageParams>({
      method,
      url: "/api/v1/pages/:id/mute",
      handler: async (request, reply) => {
        const user = currentUser(request);
        requirePage(ctx.db, user.id, request.params.id, "view");
        setMuted(ctx.db, user.id, request.params.id, muted);
        return reply.code(204).send();
      },
    });
  }

  app.post<PageParams>("/api/v1/pages/:id/mention-notify", async (request, reply) => {
    const user = currentUser(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "edit");
    const mentioned = requiredString(bodyObject(request.body), "mentioned_user_id");
    if (!findUserById(ctx.db, mentioned)) throw notFound("User not found");
    notifyAboutPage(ctx, {
      recipients: [mentioned],
      actorId: user.id,
      pageId: page.id,
      type: "mention",
      title: `${user.name} mentioned you in "${page.title || "Untitled"}"`,
      body: "",
      commentId: null,
    });
    return reply.code(204).send();
  });
}
