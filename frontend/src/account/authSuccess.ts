// What every successful sign-in does: remember the user and thank for an applied promotion.
import type { AuthResponse } from '../api';
import { clearPromoCode } from '../app/promoCode';
import { useAuthStore } from '../stores/authStore';
import { usePromoStore } from '../stores/promoStore';

export function completeSignIn(reply: Partial<AuthResponse>): void {
  if (reply.user) useAuthStore.getState().setUser(reply.user);
  if (reply.promo_applied) {
    clearPromoCode();
    usePromoStore.getState().showPromo(reply.promo_applied);
  }
}
