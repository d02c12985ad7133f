// New accounts: the user, promotion credits and a first workspace with the default pages.
import type { Ctx } from "./context.js";
import { countUsers, findUserById, insertUser, setUserPromo, type UserRow } from "./db/users.js";
import { insertWorkspace } from "./db/workspaces.js";
import { insertPage } from "./db/pages.js";
import { findPromoByCode, insertRedemption, listTemplates, type PromoCodeRecord } from "./db/admin.js";
import { isoDaysFrom, parseJsonColumn } from "./util.js";
import { restoreDatabase, type DatabaseSnapshot } from "./page_copy.js";

export interface PromoApplied {
  sponsor_name: string;
  daily_limit_credits: number;
  weekly_limit_credits: number;
  expires_at: string;
}

export function promoIsUsable(promo: PromoCodeRecord, nowIso: string): boolean {
  if (!promo.active) return false;
  if (promo.expires_at && promo.expires_at <= nowIso) return false;
  if (promo.max_redemptions !== null && promo.redemption_count >= promo.max_redemptions) return false;
  return true;
}

/** Redeems the code for the user when it is usable; an unknown or spent code is ignored. */
export function applyPromo(ctx: Ctx, userId: string, code: string | undefined): PromoApplied | undefined {
  if (!code || !code.trim()) return undefined;
  const promo = findPromoByCode(ctx.db, code);
  const nowIso = ctx.nowIso();
  if (!promo || !promoIsUsable(promo, nowIso)) return undefined;
  const expiresAt = isoDaysFrom(ctx.now(), promo.duration_days);
  insertRedemption(ctx.db, promo.id, userId, nowIso);
  setUserPromo(ctx.db, userId, promo.id, expiresAt, promo.daily_limit_credits, promo.weekly_limit_credits);
  return {
    sponsor_name: promo.sponsor_name,
    daily_limit_credits: promo.daily_limit_credits,
    weekly_limit_credits: promo.weekly_limit_credits,
    expires_at: expiresAt,
  };
}

export function createAccount(
  ctx: Ctx,
  input: { email: string; name: string; passwordHash: string | null; promoCode?: string },
): { user: UserRow; promo: PromoApplied | undefined } {
  return ctx.db.transaction(() => {
    const nowIso = ctx.nowIso();
    const email = input.email.trim();
    const isAdmin =
      ctx.config.adminEmails.length > 0
        ? ctx.config.adminEmails.includes(email.toLowerCase())
        : countUsers(ctx.db) === 0;
    const user = insertUser(ctx.db, { email, name: input.name, passwordHash: input.passwordHash, isAdmin }, nowIso);
    const workspace = insertWorkspace(ctx.db, `${input.name}'s Workspace`, user.id, nowIso);
    for (const t of listTemplates(ctx.db)) {
      const page = insertPage(
        ctx.db,
        {
          workspaceId: workspace.id,
          parentId: null,
          title: t.title,
          icon: t.icon,
          content: parseJsonColumn(t.content, null) ?? undefined,
          pageType: t.page_type === "database" ? "database" : "document",
          createdBy: user.id,
        },
        nowIso,
      );
      const snapshots = parseJsonColumn(t.database_snapshots, []);
      const first = Array.isArray(snapshots) ? (snapshots[0] as unknown as DatabaseSnapshot | undefined) : undefined;
      if (page.page_type === "database" && first) restoreDatabase(ctx.db, first, page, user.id, nowIso);
    }
    const promo = applyPromo(ctx, user.id, input.promoCode);
    return { user: findUserById(ctx.db, user.id)!, promo };
  })();
}
