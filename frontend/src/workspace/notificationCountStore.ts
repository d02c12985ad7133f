// The unread notification count behind the bell; one poll timer for the whole application.
import { create } from 'zustand';
import { apiClient } from '../api/client';
import { sharedTicks } from '../app/sharedTicks';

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

let stopTimer: (() => void) | null = null;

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
    // On the page's one clock, so these polls wake the page together with its other checks.
    stopTimer = sharedTicks.every(UNREAD_POLL_INTERVAL_MS, () => void get().fetchCount());
  },
  stopPolling: () => {
    stopTimer?.();
    stopTimer = null;
    set({ isPolling: false, unreadCount: 0 });
  },
  decrement: () => set((s) => ({ unreadCount: Math.max(0, s.unreadCount - 1) })),
  reset: () => set({ unreadCount: 0 }),
}));
