// The trail at the top of the window: the open page's ancestors, or the open screen's name.
import { useQuery } from '@tanstack/react-query';
import { ChevronRight, Home } from 'lucide-react';
import { Fragment } from 'react';
import { Link, useLocation, useMatch } from 'react-router-dom';
import { apiClient } from '../api/client';
import { queryKeys } from '../app/queryClient';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { ancestorChain, collapseChain, crumbLabel, ROUTE_CRUMBS } from './search/breadcrumbTrail';
import { ownEntry } from '../app/ownEntry';

const itemClass = 'max-w-[160px] truncate rounded px-1.5 py-0.5';
const linkClass = `${itemClass} text-ink-500 hover:bg-ink-100 hover:text-ink-800`;

export function Breadcrumbs() {
  // Read from the address so the trail works outside the page route's own element too.
  const pageId = useMatch('/app/page/:pageId')?.params.pageId;
  const { pathname } = useLocation();
  const workspace = useWorkspaceStore((s) => s.current);
  const pageQuery = useQuery({
    queryKey: queryKeys.page(pageId ?? ''),
    queryFn: () => apiClient.getPage(pageId!),
    enabled: !!pageId,
  });
  const pagesQuery = useQuery({
    queryKey: queryKeys.pages(workspace?.id ?? ''),
    queryFn: () => apiClient.listPages(workspace!.id),
    enabled: !!pageId && !!workspace,
  });

  // A page's trail starts at its workspace; the other screens start at "Home".
  const home = pageId ? workspace?.name || 'Home' : 'Home';
  const homeItem = (active: boolean) =>
    active ? (
      <span className={`${itemClass} flex items-center gap-1 font-medium text-ink-800`} aria-current="page">
        <Home size={14} className="shrink-0" />
        <span className="truncate">{home}</span>
      </span>
    ) : (
      <Link to="/app" className={`${linkClass} flex items-center gap-1`}>
        <Home size={14} className="shrink-0" />
        <span className="truncate">{home}</span>
      </Link>
    );
  const chevron = <ChevronRight size={14} className="shrink-0 text-ink-300" />;

  let content: React.ReactNode = null;
  if (pageId) {
    const page = pageQuery.data;
    if (!page) return null;
    const items = collapseChain(ancestorChain(page, pagesQuery.data ?? []));
    content = (
      <>
        {homeItem(false)}
        {items.map((item, i) => {
          const last = i === items.length - 1;
          return (
            <Fragment key={item.kind === 'page' ? item.page.id : 'ellipsis'}>
              {chevron}
              {item.kind === 'ellipsis' ? (
                <span className="px-1 text-ink-400">…</span>
              ) : last ? (
                <span
                  className={`${itemClass} font-medium text-ink-800`}
                  aria-current="page"
                  title={crumbLabel(item.page)}
                >
                  {crumbLabel(item.page)}
                </span>
              ) : (
                <Link to={`/app/page/${item.page.id}`} className={linkClass} title={crumbLabel(item.page)}>
                  {crumbLabel(item.page)}
                </Link>
              )}
            </Fragment>
          );
        })}
      </>
    );
  } else if (pathname.replace(/\/+$/, '') === '/app') {
    content = homeItem(true);
  } else {
    const route = ownEntry(ROUTE_CRUMBS, pathname.replace(/\/+$/, ''));
    if (!route) return null;
    content = (
      <>
        {homeItem(false)}
        {chevron}
        <span className={`${itemClass} font-medium text-ink-800`} aria-current="page">
          {route}
        </span>
      </>
    );
  }
  return (
    <nav aria-label="Breadcrumb" data-testid="breadcrumbs" className="flex min-w-0 items-center gap-0.5 text-sm">
      {content}
    </nav>
  );
}
