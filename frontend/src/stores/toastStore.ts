// Passing messages at the window's edge. A toast leaves when its duration has passed since it
// appeared, whatever the pointer does (hovering only stops its progress bar).
import { create } from 'zustand';

export type ToastType = 'success' | 'error' | 'info';

export interface ToastAction {
  label: string;
  onClick(): void;
}

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  action?: ToastAction;
  duration: number;
}

export const DEFAULT_TOAST_DURATION_MS = 4000;

export interface ToastState {
  toasts: Toast[];
  add(message: string, type?: ToastType, action?: ToastAction, duration?: number): string;
  remove(id: string): void;
}

let nextId = 0;

export const useToastStore = create<ToastState>((set, get) => ({
  toasts: [],
  add: (message, type = 'info', action, duration = DEFAULT_TOAST_DURATION_MS) => {
    nextId += 1;
    const id = String(nextId);
    set((s) => ({ toasts: [...s.toasts, { id, message, type, action, duration }] }));
    setTimeout(() => get().remove(id), duration);
    return id;
  },
  remove: (id) => set((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) })),
}));

export const toast = {
  success: (message: string, action?: ToastAction, duration?: number) =>
    useToastStore.getState().add(message, 'success', action, duration),
  error: (message: string, action?: ToastAction, duration?: number) =>
    useToastStore.getState().add(message, 'error', action, duration),
  info: (message: string, action?: ToastAction, duration?: number) =>
    useToastStore.getState().add(message, 'info', action, duration),
};
