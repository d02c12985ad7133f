// The workspaces of the user and the one shown; the sidebar chooses the current one.
import { create } from 'zustand';
import type { Workspace } from '../api';

export interface WorkspaceState {
  workspaces: Workspace[];
  current: Workspace | null;
  setWorkspaces(workspaces: Workspace[]): void;
  setCurrent(workspace: Workspace | null): void;
}

export const useWorkspaceStore = create<WorkspaceState>((set) => ({
  workspaces: [],
  current: null,
  setWorkspaces: (workspaces) => set({ workspaces }),
  setCurrent: (current) => set({ current }),
}));
