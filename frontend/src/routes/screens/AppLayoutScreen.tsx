// Route placeholder for the application layout (sidebar, header, peek panel) until it lands;
// it already renders the nested screens.
import { Outlet } from 'react-router-dom';
import { useLayoutStore } from '../../stores/layoutStore';

export default function AppLayoutScreen() {
  const collapsed = useLayoutStore((s) => s.sidebarCollapsed);
  const toggle = useLayoutStore((s) => s.toggleSidebar);
  return (
    <div className="flex min-h-screen" data-testid="app-layout" data-sidebar-collapsed={collapsed ? 'true' : 'false'}>
      <aside className={`border-r border-ink-150 bg-ink-50 ${collapsed ? 'w-12' : 'w-60'}`}>
        <button type="button" className="m-2 rounded px-2 py-1 text-xs text-ink-600 hover:bg-ink-100" data-testid="toggle-sidebar" onClick={toggle}>
          {collapsed ? '»' : '«'}
        </button>
      </aside>
      <main className="min-w-0 flex-1">
        <Outlet />
      </main>
    </div>
  );
}
