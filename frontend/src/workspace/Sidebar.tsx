// The left column of every signed-in screen, expanded (240 px) or a strip of icons (48 px).
import { useQuery } from '@tanstack/react-query';
import {
  ChevronsDownUp,
  ChevronsLeft,
  ChevronsRight,
  ChevronsUpDown,
  Database,
  FilePlus,
  FolderOpen,
  Home,
  LogOut,
  Plus,
  Search,
  Settings,
} from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate } from 'react-router-dom';
import { apiClient } from '../api/client';
import { useOnline } from '../offline/useOnline';
import { queryKeys } from '../app/queryClient';
import { freshFavorites } from '../components/pageTitles';
import { SearchPalette } from '../components/search/SearchPalette';
import { useAuthStore } from '../stores/authStore';
import { useLayoutStore } from '../stores/layoutStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { FavoritesSection, orderFavorites } from './FavoritesSection';
import { NotificationsBell } from './NotificationsBell';
import { useNotificationCountStore } from './notificationCountStore';
import { buildPageTree, idsWithChildren } from './pageTree';
import { PageTree } from './PageTree';
import { shortcutHint } from './sidebarRules';
import { SharedSection } from './SharedSection';
import { useShortcut } from './shortcutDispatcher';
import { TrashSection } from './TrashSection';
import { useConfirm } from './useConfirm';
import { usePageActions } from './usePageActions';
import { WorkspaceSwitcher } from './WorkspaceSwitcher';

const EXPANDED_PX = 240;
const COLLAPSED_PX = 48;
const SEARCH_HINT = shortcutHint('K', typeof navigator === 'undefined' ? '' : navigator.platform);

export function Sidebar() {
  const { t } = useTranslation(['sidebar', 'common']);
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const user = useAuthStore((s) => s.user);
  const online = useOnline();
  const logout = useAuthStore((s) => s.logout);
  const collapsed = useLayoutStore((s) => s.sidebarCollapsed);
  const toggleSidebar = useLayoutStore((s) => s.toggleSidebar);
  const current = useWorkspaceStore((s) => s.current);
  const [searchOpen, setSearchOpen] = useState(false);
  const [pagesOpen, setPagesOpen] = useState(true);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [dialog, confirm] = useConfirm();
  const actions = usePageActions(confirm);

  const workspaces = useQuery({
    queryKey: queryKeys.workspaces(),
    queryFn: () => apiClient.listWorkspaces(),
    enabled: !!user,
  });
  useEffect(() => {
    if (!workspaces.data) return;
    const store = useWorkspaceStore.getState();
    store.setWorkspaces(workspaces.data);
    const still = store.current && workspaces.data.find((w) => w.id === store.current!.id);
    if (!store.current) store.setCurrent(workspaces.data[0] ?? null);
    else if (still) store.setCurrent(still);
  }, [workspaces.data]);

  // Read again whenever the window comes back to the front: pages made or renamed elsewhere show up.
  const pages = useQuery({
    queryKey: queryKeys.pages(current?.id ?? ''),
    queryFn: () => apiClient.listPages(current!.id),
    enabled: !!current,
    refetchOnWindowFocus: 'always',
  });
  const favorites = useQuery({
    queryKey: queryKeys.favorites(),
    queryFn: () => apiClient.listFavorites(),
    enabled: !!user,
    refetchOnWindowFocus: 'always',
  });
  const shared = useQuery({
    queryKey: queryKeys.sharedWithMe(),
    queryFn: () => apiClient.listSharedWithMe(),
    enabled: !!user,
  });
  const tree = useMemo(() => buildPageTree(pages.data ?? []), [pages.data]);
  const favoriteList = useMemo(
    () => freshFavorites(orderFavorites(favorites.data ?? []), pages.data),
    [favorites.data, pages.data],
  );

  useEffect(() => {
    if (!user) return;
    useNotificationCountStore.getState().startPolling();
    return () => useNotificationCountStore.getState().stopPolling();
  }, [user]);

  useShortcut('openSearch', () => setSearchOpen(true));

  const toggleRow = (id: string, open?: boolean) =>
    setExpanded((prev) => {
      const next = new Set(prev);
      if (open ?? !next.has(id)) next.add(id);
      else next.delete(id);
      return next;
    });
  const signOut = async () => {
    const left = await logout((pending) =>
      confirm({
        title: t('common:unsyncedSignOutTitle'),
        message: t('common:unsyncedSignOutMessage', { count: pending }),
        confirmLabel: t('common:unsyncedSignOutConfirm'),
      }),
    );
    if (left) navigate('/login');
  };
  const newPage = () => void actions.createPage().catch((e: unknown) => console.error('create page', e));
  const newDatabase = () => void actions.createDatabase().catch((e: unknown) => console.error('create database', e));

  const iconButton = (label: string, icon: JSX.Element, onClick: () => void, testId?: string) => (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      data-testid={testId}
      className="flex h-8 w-8 items-center justify-center rounded-md text-ink-500 hover:bg-ink-100 hover:text-ink-800"
    >
      {icon}
    </button>
  );
  // The pages header's small icons; `onHover` ones show only while the pointer is over the header.
  const headerIcon = (
    title: string,
    icon: JSX.Element,
    onClick: () => void,
    { label = title, onHover = false, testId }: { label?: string; onHover?: boolean; testId?: string } = {},
  ) => (
    <button
      type="button"
      title={title}
      aria-label={label}
      onClick={onClick}
      className={`${onHover ? 'invisible shrink-0 group-hover:visible ' : ''}rounded p-0.5 text-ink-400 hover:bg-ink-200 hover:text-ink-700`}
      data-testid={testId}
    >
      {icon}
    </button>
  );
  const navLink = (to: string, label: string, icon: JSX.Element, extra?: JSX.Element) => (
    <Link
      to={to}
      className={`flex h-7 items-center gap-2 rounded-md px-2 text-sm ${pathname === to ? 'bg-ink-100 font-medium text-ink-900' : 'text-ink-600 hover:bg-ink-100'}`}
    >
      {icon}
      <span className="flex-1">{label}</span>
      {extra}
    </Link>
  );

  const palette = <SearchPalette isOpen={searchOpen} onClose={() => setSearchOpen(false)} />;

  if (collapsed) {
    return (
      <aside
        style={{ width: COLLAPSED_PX }}
        className="flex h-full shrink-0 flex-col items-center gap-1 border-r border-ink-150 bg-ink-50/80 py-2"
        data-testid="sidebar"
        data-collapsed="true"
      >
        <WorkspaceSwitcher collapsed />
        {iconButton(t('expandSidebar'), <ChevronsRight size={16} />, toggleSidebar, 'toggle-sidebar')}
        {iconButton(t('home'), <Home size={16} />, () => navigate('/app'))}
        {iconButton(t('searchShortcut'), <Search size={16} />, () => setSearchOpen(true))}
        <div className="h-3" />
        {iconButton(t('newPage'), <FilePlus size={16} />, newPage)}
        {iconButton(t('newDatabase'), <Database size={16} />, newDatabase)}
        <div className="flex-1" />
        <TrashSection collapsed confirm={confirm} />
        <NotificationsBell />
        {iconButton(t('files'), <FolderOpen size={16} />, () => navigate('/app/files'))}
        {iconButton(t('settings'), <Settings size={16} />, () => navigate('/app/settings'))}
        {iconButton(t('logout'), <LogOut size={16} />, () => void signOut())}
        <div className="h-9 shrink-0" />
        {palette}
        {dialog}
      </aside>
    );
  }

  const all = idsWithChildren(tree);
  return (
    <aside
      style={{ width: EXPANDED_PX }}
      className="flex h-full shrink-0 flex-col border-r border-ink-150 bg-ink-50/80"
      data-testid="sidebar"
      data-collapsed="false"
    >
      <div className="flex items-center gap-1 px-2 pb-1 pt-2">
        <WorkspaceSwitcher collapsed={false} />
        {iconButton(t('collapseSidebar'), <ChevronsLeft size={16} />, toggleSidebar, 'toggle-sidebar')}
      </div>
      <nav className="px-2 pb-2">
        {navLink('/app', t('home'), <Home size={15} className="text-ink-400" />)}
        <button
          type="button"
          onClick={() => setSearchOpen(true)}
          className="flex h-7 w-full items-center gap-2 rounded-md px-2 text-sm text-ink-600 hover:bg-ink-100"
          data-testid="open-search"
        >
          <Search size={15} className="text-ink-400" />
          <span className="flex-1 text-left">{t('search')}</span>
          <kbd
            className="rounded border border-ink-200 bg-white px-1 font-mono text-[10px] text-ink-400"
            data-testid="search-hint"
          >
            {SEARCH_HINT}
          </kbd>
        </button>
        {navLink('/app/files', t('files'), <FolderOpen size={15} className="text-ink-400" />)}
      </nav>
      <div className="custom-scroll min-h-0 flex-1 overflow-y-auto px-2">
        <FavoritesSection favorites={favoriteList} />
        <div className="group flex items-center gap-1 px-2 py-1">
          <button
            type="button"
            onClick={() => setPagesOpen((o) => !o)}
            className="shrink-0 whitespace-nowrap text-left text-xs font-medium text-ink-400 hover:text-ink-600"
            data-testid="pages-header"
          >
            {t('pages')} ({pages.data?.length ?? 0})
          </button>
          <span className="min-w-0 flex-1" />
          {/* Icons, so that showing them on hover leaves the header's count whole. */}
          {pagesOpen && tree.length > 0 && (
            <>
              {headerIcon(t('expandAll'), <ChevronsUpDown size={13} />, () => setExpanded(new Set(all)), {
                onHover: true,
              })}
              {headerIcon(t('collapseAll'), <ChevronsDownUp size={13} />, () => setExpanded(new Set()), {
                onHover: true,
              })}
            </>
          )}
          {headerIcon(t('newDatabase'), <Database size={13} />, newDatabase)}
          {headerIcon(t('newPageShortcut'), <Plus size={14} />, newPage, { label: t('newPage'), testId: 'new-page' })}
        </div>
        {pagesOpen &&
          (tree.length === 0 ? (
            <div className="px-2 py-1 text-xs text-ink-400">
              <p>{t('noPagesYet')}</p>
              <button type="button" onClick={newPage} className="mt-1 text-indigo-600 hover:underline">
                {t('createPage')}
              </button>
            </div>
          ) : (
            <PageTree
              nodes={tree}
              expanded={expanded}
              onToggleExpanded={toggleRow}
              isFavorite={(id) => favoriteList.some((f) => f.page_id === id)}
              onToggleFavorite={(id, fav) => void actions.toggleFavorite(id, fav)}
              onAddChild={(id) => {
                toggleRow(id, true);
                void actions.createPage(id).catch((e: unknown) => console.error('create page', e));
              }}
              onDuplicate={(id) => void actions.duplicate(id).catch((e: unknown) => console.error('duplicate page', e))}
              onDelete={(node) => void actions.remove(node)}
              onDrop={(dragged, target, zone) => void actions.move(dragged, target, zone)}
            />
          ))}
        <SharedSection pages={shared.data ?? []} />
        <TrashSection collapsed={false} confirm={confirm} />
      </div>
      <div className="flex items-center gap-1 border-t border-ink-150 px-2 py-2" data-testid="account-row">
        <span className="relative flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-indigo-100 text-xs font-semibold text-indigo-700">
          {(user?.name?.trim()[0] ?? '?').toUpperCase()}
          <span
            className={`absolute -bottom-0.5 -right-0.5 h-2.5 w-2.5 rounded-full border-2 border-ink-50 ${online ? 'bg-green-500' : 'bg-ink-300'}`}
            data-testid="presence-dot"
            data-online={online ? 'true' : 'false'}
          />
        </span>
        <span className="min-w-0 flex-1 truncate text-sm text-ink-700" data-testid="user-name">
          {user?.name}
        </span>
        <NotificationsBell />
        {iconButton(t('settings'), <Settings size={16} />, () => navigate('/app/settings'))}
        {iconButton(t('logout'), <LogOut size={16} />, () => void signOut(), 'logout')}
      </div>
      {/* Room for the sync badge, which sits in the window's bottom-left corner. */}
      <div className="h-9 shrink-0" />
      {palette}
      {dialog}
    </aside>
  );
}
