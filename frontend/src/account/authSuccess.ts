// What every successful sign-in does: remember the user and thank for an applied promotion.
import { apiClient, type AuthResponse } from '../api';
import { clearPromoCode } from '../app/promoCode';
import { useAuthStore } from '../stores/authStore';
import { usePromoStore } from '../stores/promoStore';
import { forgetOtherUsersData } from './localData';

export async function completeSignIn(reply: Partial<AuthResponse>): Promise<void> {
  if (reply.user) {
    await forgetOtherUsersData(reply.user.id, () => apiClient.getCachedUserId()).catch((error: unknown) =>
      console.error('[sign-in] could not clear the previous user\'s local data:', error),
    );
    useAuthStore.getState().setUser(reply.user);
  }
  if (reply.promo_applied) {
    clearPromoCode();
    usePromoStore.getState().showPromo(reply.promo_applied);
  }
}
