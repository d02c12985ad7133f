// Device preferences of the layout, persisted as qv-layout; the peek panel is not persisted.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { STORAGE_KEYS } from '../app/storageKeys';

export type PageWidth = 'sm' | 'md' | 'lg' | 'full';

export const PAGE_WIDTHS: ReadonlyArray<{ width: PageWidth; label: string; maxWidthPx: number | null }> = [
  { width: 'sm', label: 'Narrow', maxWidthPx: 640 },
  { width: 'md', label: 'Standard', maxWidthPx: 720 },
  { width: 'lg', label: 'Wide', maxWidthPx: 960 },
  { width: 'full', label: 'Full width', maxWidthPx: null },
];

export interface LayoutState {
  sidebarCollapsed: boolean;
  confirmBeforeDelete: boolean;
  editorSpellcheck: boolean;
  startWeekOnMonday: boolean;
  defaultPageWidth: PageWidth;
  peekPageId: string | null;
  setSidebarCollapsed(collapsed: boolean): void;
  toggleSidebar(): void;
  setConfirmBeforeDelete(value: boolean): void;
  setEditorSpellcheck(value: boolean): void;
  setStartWeekOnMonday(value: boolean): void;
  setDefaultPageWidth(width: PageWidth): void;
  openPeek(pageId: string): void;
  closePeek(): void;
}

export const useLayoutStore = create<LayoutState>()(
  persist(
    (set) => ({
      sidebarCollapsed: false,
      confirmBeforeDelete: true,
      editorSpellcheck: true,
      startWeekOnMonday: false,
      defaultPageWidth: 'lg',
      peekPageId: null,
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
      setConfirmBeforeDelete: (confirmBeforeDelete) => set({ confirmBeforeDelete }),
      setEditorSpellcheck: (editorSpellcheck) => set({ editorSpellcheck }),
      setStartWeekOnMonday: (startWeekOnMonday) => set({ startWeekOnMonday }),
      setDefaultPageWidth: (defaultPageWidth) => set({ defaultPageWidth }),
      openPeek: (peekPageId) => set({ peekPageId }),
      closePeek: () => set({ peekPageId: null }),
    }),
    {
      name: STORAGE_KEYS.layout,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({
        sidebarCollapsed: s.sidebarCollapsed,
        confirmBeforeDelete: s.confirmBeforeDelete,
        editorSpellcheck: s.editorSpellcheck,
        startWeekOnMonday: s.startWeekOnMonday,
        defaultPageWidth: s.defaultPageWidth,
      }),
    },
  ),
);
