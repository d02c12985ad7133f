export { useAuthStore, type AuthState } from './authStore';
export { useWorkspaceStore, type WorkspaceState } from './workspaceStore';
export { useLayoutStore, PAGE_WIDTHS, type LayoutState, type PageWidth } from './layoutStore';
export {
  useToastStore,
  toast,
  DEFAULT_TOAST_DURATION_MS,
  type Toast,
  type ToastAction,
  type ToastType,
} from './toastStore';
export { usePromoStore, type PromoState } from './promoStore';
