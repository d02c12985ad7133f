// What every successful sign-in does: remember the user (also in the local store, so that the
// first start without the service opens the workspace) and thank for an applied promotion.
import { apiClient, type AuthResponse } from '../api';
import { clearPromoCode } from '../app/promoCode';
import { isDesktop } from '../native/bridge';
import { cacheInBackground } from '../offline/localCommands';
import { useAuthStore } from '../stores/authStore';
import { usePromoStore } from '../stores/promoStore';
import { forgetOtherUsersData } from './localData';

export async function completeSignIn(reply: Partial<AuthResponse>): Promise<void> {
  if (reply.user) {
    await forgetOtherUsersData(reply.user.id, () => apiClient.getCachedUserId()).catch((error: unknown) =>
      console.error("[sign-in] could not clear the previous user's local data:", error),
    );
    useAuthStore.getState().setUser(reply.user);
    // After the previous user's data is gone: it is told apart by the cached user's id.
    if (isDesktop()) cacheInBackground('cache_user', { user: JSON.stringify(reply.user) });
  }
  if (reply.promo_applied) {
    clearPromoCode();
    usePromoStore.getState().showPromo(reply.promo_applied);
  }
}
