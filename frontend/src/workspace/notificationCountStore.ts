// The unread notification count behind the bell; one poll timer for the whole application.
import { create } from 'zustand';
import { apiClient } from '../api/client';

export const UNREAD_POLL_INTERVAL_MS = 30_000;

export interface NotificationCountState {
  unreadCount: number;
  isPolling: boolean;
  fetchCount(): Promise<void>;
  startPolling(): void;
  stopPolling(): void;
  decrement(): void;
  reset(): void;
}

/** The source of the count; tests swap it. */
export const unreadSource = {
  count: (): Promise<{ count: number }> => apiClient.countUnreadNotifications(),
};

let timer: ReturnType<typeof setInterval> | null = null;

export const useNotificationCountStore = create<NotificationCountState>((set, get) => ({
  unreadCount: 0,
  isPolling: false,
  fetchCount: async () => {
    try {
      const { count } = await unreadSource.count();
      if (typeof count === 'number') set({ unreadCount: count });
    } catch {
      // Keep the last count; the next poll tries again.
    }
  },
  startPolling: () => {
    if (get().isPolling) return;
    set({ isPolling: true });
    void get().fetchCount();
    timer = setInterval(() => void get().fetchCount(), UNREAD_POLL_INTERVAL_MS);
  },
  stopPolling: () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
    set({ isPolling: false, unreadCount: 0 });
  },
  decrement: () => set((s) => ({ unreadCount: Math.max(0, s.unreadCount - 1) })),
  reset: () => set({ unreadCount: 0 }),
}));
