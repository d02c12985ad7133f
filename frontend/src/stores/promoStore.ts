// The promotion the service has just applied at sign-up, shown by the promotion dialog.
import { create } from 'zustand';
import type { PromoApplied } from '../api';

export interface PromoState {
  applied: PromoApplied | null;
  showPromo(details: PromoApplied): void;
  dismissPromo(): void;
}

export const usePromoStore = create<PromoState>((set) => ({
  applied: null,
  showPromo: (applied) => set({ applied }),
  dismissPromo: () => set({ applied: null }),
}));
