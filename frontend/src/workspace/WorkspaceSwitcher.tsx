// The current workspace and the list to switch to another.
import { ChevronsUpDown } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { useWorkspaceStore } from '../stores/workspaceStore';

const initialOf = (name: string | undefined) => (name?.trim()[0] ?? 'W').toUpperCase();

export function WorkspaceSwitcher({ collapsed }: { collapsed: boolean }) {
  const { t } = useTranslation('sidebar');
  const navigate = useNavigate();
  const { workspaces, current, setCurrent } = useWorkspaceStore();
  const [open, setOpen] = useState(false);
  const badge = (name: string | undefined, active = false) => (
    <span
      className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-md text-xs font-semibold ${active ? 'bg-indigo-600 text-white' : 'bg-ink-200 text-ink-700'}`}
    >
      {initialOf(name)}
    </span>
  );
  return (
    <div className={`relative ${collapsed ? '' : 'min-w-0 flex-1'}`}>
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className={`flex w-full items-center gap-2 rounded-md py-1 text-left hover:bg-ink-100 ${collapsed ? 'justify-center px-1' : 'px-1.5'}`}
        data-testid="workspace-switcher"
      >
        {badge(current?.name, true)}
        {!collapsed && (
          <>
            <span className="min-w-0 flex-1 truncate text-sm font-medium text-ink-800">
              {current?.name || t('selectWorkspace')}
            </span>
            <span className="rounded bg-indigo-100 px-1 text-[9px] font-semibold tracking-wide text-indigo-700">
              BETA
            </span>
            <ChevronsUpDown size={13} className="shrink-0 text-ink-400" />
          </>
        )}
      </button>
      {open && (
        <>
          <div className="fixed inset-0 z-40" onClick={() => setOpen(false)} />
          <div
            className={`absolute z-50 w-56 rounded-xl border border-ink-150 bg-white p-1 shadow-elevated ${collapsed ? 'left-full top-0 ml-2' : 'left-0 top-full mt-1'}`}
          >
            {workspaces.map((w) => (
              <button
                key={w.id}
                type="button"
                onClick={() => {
                  setCurrent(w);
                  setOpen(false);
                  navigate('/app');
                }}
                className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm ${w.id === current?.id ? 'bg-indigo-50 text-indigo-900' : 'text-ink-700 hover:bg-ink-100'}`}
              >
                {badge(w.name, w.id === current?.id)}
                <span className="truncate">{w.name}</span>
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
