// Who is signed in. bootstrap runs once at start; a refused refresh anywhere signs the user out.
import { create } from 'zustand';
import { apiClient, clearTokens, hasSession, isTokenExpired, onSignInRequired, type User } from '../api';
import { discardLocalData, leaveDevice, pendingChangeCount } from '../account/localData';
import { flushAll } from '../app/flushRegistry';
import { forgetUnownedKeys } from '../assistant/keyStore';
import { resolveSession } from './session';

export interface AuthState {
  user: User | null;
  isLoading: boolean;
  setUser(user: User | null): void;
  /**
   * Sends what is still queued, asks `confirmLoss` when something could not be sent, then removes
   * the user's local data and signs out. Answers false when the user chose to stay.
   */
  logout(confirmLoss?: (pending: number) => Promise<boolean>): Promise<boolean>;
  bootstrap(): Promise<void>;
}

export const useAuthStore = create<AuthState>((set) => ({
  user: null,
  isLoading: true,
  setUser: (user) => set({ user }),
  logout: async (confirmLoss = async () => false) => {
    const leaving = await leaveDevice({
      flushPending: flushAll,
      pendingCount: pendingChangeCount,
      replay: () => apiClient.replaySyncQueue(),
      confirmLoss,
      // The session ends (its tokens go at once) before the store is cleared, so that a save still
      // under way cannot write into the cleared store.
      discard: async () => {
        const signedOut = apiClient.logout();
        await discardLocalData();
        await signedOut;
      },
    });
    if (!leaving) return false;
    set({ user: null });
    return true;
  },
  bootstrap: async () => {
    const user = await resolveSession({
      hasStoredTokens: hasSession,
      isTokenExpired: () => isTokenExpired(),
      refreshSession: () => apiClient.refreshSession(),
      me: () => apiClient.me(),
      clearTokens,
    });
    set({ user, isLoading: false });
    // Signed out for good (not merely offline with tokens kept): keyring keys that belong to
    // nobody must not reach the next user who signs in.
    if (user === null && !hasSession()) void forgetUnownedKeys();
  },
}));

onSignInRequired(() => useAuthStore.setState({ user: null }));
