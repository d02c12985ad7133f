// Entry points for the browser tests, present only in builds made with `--mode e2e`.
import { toast } from '../stores/toastStore';
import { usePromoStore } from '../stores/promoStore';
import { useLayoutStore } from '../stores/layoutStore';
import { getStoredPromoCode } from './promoCode';

export function installTestHooks(): void {
  (window as unknown as { __ombryTest: unknown }).__ombryTest = {
    toast,
    showPromo: usePromoStore.getState().showPromo,
    getStoredPromoCode,
    layout: useLayoutStore,
  };
}
