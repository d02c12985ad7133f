// Who is signed in. bootstrap runs once at start; a refused refresh anywhere signs the user out.
import { create } from 'zustand';
import { apiClient, clearTokens, getRefreshToken, getToken, isTokenExpired, onSignInRequired, type User } from '../api';
import { resolveSession } from './session';

export interface AuthState {
  user: User | null;
  isLoading: boolean;
  setUser(user: User | null): void;
  logout(): Promise<void>;
  bootstrap(): Promise<void>;
}

export const useAuthStore = create<AuthState>((set) => ({
  user: null,
  isLoading: true,
  setUser: (user) => set({ user }),
  logout: async () => {
    await apiClient.logout();
    set({ user: null });
  },
  bootstrap: async () => {
    const user = await resolveSession({
      hasStoredTokens: () => getToken() !== null || getRefreshToken() !== null,
      isTokenExpired: () => isTokenExpired(),
      refreshSession: () => apiClient.refreshSession(),
      me: () => apiClient.me(),
      clearTokens,
    });
    set({ user, isLoading: false });
  },
}));

onSignInRequired(() => useAuthStore.setState({ user: null }));
