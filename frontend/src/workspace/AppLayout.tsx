// The frame of every signed-in screen: sidebar, top bar with breadcrumbs, the routed screen,
// the peek panel and the assistant's place.
import { useState } from 'react';
import { Outlet, useLocation } from 'react-router-dom';
import { AssistantLauncher } from '../assistant/panel/AssistantLauncher';
import { useAssistantSetup } from '../assistant/useAssistantSetup';
import { Breadcrumbs } from '../components/Breadcrumbs';
import { SyncBadge } from '../offline/SyncBadge';
import { useLayoutStore } from '../stores/layoutStore';
import { isPagePath } from './layoutRules';
import { PeekPanel } from './PeekPanel';
import { useShortcut } from './shortcutDispatcher';
import { ShortcutReference } from './ShortcutReference';
import { Sidebar } from './Sidebar';
import './layout.css';

export default function AppLayout() {
  const { pathname } = useLocation();
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const collapsed = useLayoutStore((s) => s.sidebarCollapsed);
  useAssistantSetup();

  useShortcut('toggleSidebar', () => useLayoutStore.getState().toggleSidebar());
  useShortcut('toggleShortcuts', () => setShortcutsOpen((o) => !o));
  useShortcut('closeShortcuts', () => setShortcutsOpen(false));

  return (
    <div
      className="flex h-full min-w-[800px] overflow-hidden"
      data-testid="app-layout"
      data-sidebar-collapsed={collapsed ? 'true' : 'false'}
    >
      {shortcutsOpen && <ShortcutReference onClose={() => setShortcutsOpen(false)} />}
      <Sidebar />
      <main className="flex min-w-0 flex-1 flex-col">
        {!isPagePath(pathname) && (
          <div className="flex h-11 shrink-0 items-center border-b border-ink-100 px-4" data-testid="top-bar">
            <Breadcrumbs />
          </div>
        )}
        <div key={pathname} className="custom-scroll min-h-0 flex-1 screen-enter overflow-y-auto">
          <Outlet />
        </div>
      </main>
      <PeekPanel />
      <AssistantLauncher />
      {/* Sync state belongs to an account: shown in the signed-in frame only. */}
      <SyncBadge compact={collapsed} />
    </div>
  );
}
