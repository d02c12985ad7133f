// Header bar of the page view: the trail, badges, save status, last edit, collaborators and page tools.
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Clock, History, ListTree, Lock, MessageSquare, MoreHorizontal, Pin, PinOff } from 'lucide-react';
import type { Page } from '../api';
import { PAGE_WIDTHS, type PageWidth } from '../stores';
import type { SaveStatus } from './autosave';
import { Breadcrumbs } from '../components/Breadcrumbs';
import { HoverHint } from '../components/HoverHint';
import { Collaborators } from './Collaborators';
import { relativeTime, type RelativeTime } from './pageRules';

const PdfExport = lazy(() => import('./panels/PdfExport'));

export interface PageHeaderProps {
  page: Page;
  userId: string | null;
  readOnly: boolean;
  status: SaveStatus;
  provider: HocuspocusProvider | null;
  width: PageWidth;
  pinned: readonly string[];
  isFavorite: boolean;
  muted: boolean;
  lockLabel: string;
  onWidth(width: PageWidth): void;
  onTogglePin(id: string): void;
  onToggleFavorite(): void;
  onToggleLock(): void;
  onToggleMute(): void;
  onOpenVersions(): void;
  onOpenShare(): void;
  onToggleComments(): void;
  onToggleToc(): void;
}

const widthLabel = (w: PageWidth) => PAGE_WIDTHS.find((x) => x.width === w)?.label ?? w;

function WidthRow({ width, onWidth }: { width: PageWidth; onWidth(w: PageWidth): void }) {
  return (
    <div className="flex gap-1">
      {PAGE_WIDTHS.map((w) => (
        <button
          key={w.width}
          type="button"
          className={`whitespace-nowrap rounded px-2 py-1 text-xs ${w.width === width ? 'bg-ink-800 text-white' : 'bg-ink-100 text-ink-700 hover:bg-ink-150'}`}
          onClick={() => onWidth(w.width)}
          data-testid={`width-${w.width}`}
        >
          {w.label}
        </button>
      ))}
    </div>
  );
}

function useCloseOnOutside(open: boolean, close: () => void) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [open, close]);
  return ref;
}

function MenuItem({ children, onClick, testId }: { children: ReactNode; onClick(): void; testId?: string }) {
  return (
    <button
      type="button"
      className="block w-full rounded px-3 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-100"
      onClick={onClick}
      data-testid={testId}
    >
      {children}
    </button>
  );
}

function describeTime(rel: RelativeTime, t: TFunction<['editor', 'common']>): string {
  switch (rel.kind) {
    case 'justNow':
      return t('common:notifications.timeAgo.justNow');
    case 'minutes':
      return t('common:notifications.timeAgo.minutesAgo', { count: rel.count });
    case 'hours':
      return t('common:notifications.timeAgo.hoursAgo', { count: rel.count });
    case 'days':
      return t('common:notifications.timeAgo.daysAgo', { count: rel.count });
    case 'date':
      return rel.date.toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
  }
}

export function PageHeader(props: PageHeaderProps) {
  const { t } = useTranslation(['editor', 'common']);
  const { page, readOnly, status, provider, width, pinned } = props;
  const [menuOpen, setMenuOpen] = useState(false);
  const [widthOpen, setWidthOpen] = useState(false);
  const [unpinMenu, setUnpinMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const menuRef = useCloseOnOutside(menuOpen, () => setMenuOpen(false));
  const widthRef = useCloseOnOutside(widthOpen, () => setWidthOpen(false));
  const isDocument = page.page_type !== 'database';
  const widthTool = isDocument && !readOnly;
  const widthPinned = pinned.includes('width_switcher');
  const tocPinned = pinned.includes('table_of_contents');
  const pdfTool = isDocument && !readOnly;
  const pdfPinned = pinned.includes('export_pdf');
  const openUnpin = (id: string) => (e: React.MouseEvent) => {
    e.preventDefault();
    setUnpinMenu({ x: e.clientX, y: e.clientY, id });
  };
  const pinButton = (id: string, testId: string) => (
    <button
      type="button"
      className="rounded p-1 text-ink-400 hover:bg-ink-100"
      title={t('pageView.pinToToolbar')}
      onClick={() => props.onTogglePin(id)}
      data-testid={testId}
    >
      <Pin size={13} />
    </button>
  );
  const iconButton = 'rounded p-1.5 text-ink-600 hover:bg-ink-100';

  useEffect(() => {
    if (!unpinMenu) return;
    const close = () => setUnpinMenu(null);
    window.addEventListener('click', close);
    return () => window.removeEventListener('click', close);
  }, [unpinMenu]);

  const rel = page.updated_at ? relativeTime(page.updated_at, Date.now()) : null;
  const relText = rel ? describeTime(rel, t) : '';

  return (
    <header
      className="flex h-12 shrink-0 items-center justify-between gap-3 border-b border-ink-100 bg-white px-4"
      data-testid="page-header"
    >
      <div className="flex min-w-0 items-center gap-2 text-sm">
        <Breadcrumbs />
        {readOnly && !page.locked_by && (
          <span className="rounded bg-ink-100 px-2 py-0.5 text-xs text-ink-600" data-testid="view-only">
            {t('pageView.viewOnly')}
          </span>
        )}
        {page.locked_by && (
          <span
            className="flex items-center gap-1 rounded bg-amber-50 px-2 py-0.5 text-xs text-amber-700"
            data-testid="lock-badge"
          >
            <Lock size={12} />
            {page.locked_by === props.userId
              ? t('pageView.lockedByYou')
              : t('pageView.lockedBy', { name: page.locked_by_name || t('pageView.someone') })}
          </span>
        )}
        {!readOnly && status !== 'idle' && (
          <span
            className="flex items-center gap-1.5 text-xs text-ink-500"
            data-testid="save-status"
            data-status={status}
          >
            {status === 'saved' && <span className="h-1.5 w-1.5 rounded-full bg-green-500" />}
            {status === 'failed' && <span className="h-1.5 w-1.5 rounded-full bg-red-500" />}
            {status === 'saving' ? t('savingStatus') : status === 'saved' ? t('savedStatus') : t('failedToSave')}
          </span>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {status === 'idle' && relText && (
          <span
            className="flex shrink-0 items-center gap-1 whitespace-nowrap text-xs text-ink-400"
            title={`${t('pageView.lastEdited')} ${new Date(page.updated_at).toLocaleString()}`}
            data-testid="last-edited"
          >
            <Clock size={12} />
            {relText}
          </span>
        )}
        {provider && <Collaborators provider={provider} />}
        {widthTool && widthPinned && (
          <div className="relative" ref={widthRef}>
            <button
              type="button"
              className="rounded px-2 py-1 text-xs text-ink-600 hover:bg-ink-100"
              title={`${t('pageView.pageWidth')}: ${widthLabel(width)}`}
              onClick={() => setWidthOpen((o) => !o)}
              onContextMenu={openUnpin('width_switcher')}
              data-testid="pinned-width"
            >
              {widthLabel(width)}
            </button>
            {widthOpen && (
              <div className="absolute right-0 top-full z-30 mt-1 rounded-lg border border-ink-150 bg-white p-2 shadow-elevated">
                <WidthRow
                  width={width}
                  onWidth={(w) => {
                    props.onWidth(w);
                    setWidthOpen(false);
                  }}
                />
              </div>
            )}
          </div>
        )}
        {isDocument && tocPinned && (
          <button
            type="button"
            className={iconButton}
            title={t('tableOfContents')}
            onClick={props.onToggleToc}
            onContextMenu={openUnpin('table_of_contents')}
            data-testid="toc-button"
          >
            <ListTree size={16} />
          </button>
        )}
        {pdfTool && pdfPinned && (
          <Suspense fallback={null}>
            <PdfExport title={page.title} selector="[data-pdf-content]" onContextMenu={openUnpin('export_pdf')} />
          </Suspense>
        )}
        {isDocument && (
          <button
            type="button"
            className={iconButton}
            title={t('commentsTooltip')}
            onClick={props.onToggleComments}
            data-testid="comments-button"
          >
            <MessageSquare size={16} />
          </button>
        )}
        <div className="relative" ref={menuRef}>
          <HoverHint label={t('pageView.moreOptions')}>
            <button
              type="button"
              className="rounded p-1.5 text-ink-600 hover:bg-ink-100"
              aria-label={t('pageView.moreOptions')}
              onClick={() => setMenuOpen((o) => !o)}
              data-testid="more-options"
            >
              <MoreHorizontal size={18} />
            </button>
          </HoverHint>
          {menuOpen && (
            <div
              className="absolute right-0 top-full z-30 mt-1 w-80 rounded-lg border border-ink-150 bg-white p-1 shadow-elevated"
              data-testid="more-options-menu"
            >
              {isDocument && !tocPinned && (
                <div className="flex items-center justify-between pr-2">
                  <MenuItem
                    onClick={() => {
                      setMenuOpen(false);
                      props.onToggleToc();
                    }}
                    testId="toc-menu"
                  >
                    {t('tableOfContents')}
                  </MenuItem>
                  {pinButton('table_of_contents', 'pin-toc')}
                </div>
              )}
              {widthTool && !widthPinned && (
                <>
                  <div className="px-3 py-1.5">
                    <div className="mb-1.5 flex items-center justify-between text-sm text-ink-700">
                      <span>
                        {t('pageView.pageWidth')} <span className="text-ink-400">{widthLabel(width)}</span>
                      </span>
                      {pinButton('width_switcher', 'pin-width')}
                    </div>
                    <WidthRow width={width} onWidth={props.onWidth} />
                  </div>
                </>
              )}
              {pdfTool && !pdfPinned && (
                <div className="flex items-start justify-between pr-2">
                  <div className="flex-1">
                    <Suspense fallback={null}>
                      <PdfExport
                        title={page.title}
                        selector="[data-pdf-content]"
                        variant="menu-item"
                        onDone={() => setMenuOpen(false)}
                      />
                    </Suspense>
                  </div>
                  {pinButton('export_pdf', 'pin-pdf')}
                </div>
              )}
              {((isDocument && !tocPinned) || (widthTool && !widthPinned) || (pdfTool && !pdfPinned)) && (
                <div className="my-1 border-t border-ink-100" />
              )}
              <MenuItem
                onClick={() => {
                  setMenuOpen(false);
                  props.onToggleFavorite();
                }}
                testId="toggle-favorite"
              >
                {props.isFavorite ? t('pageView.removeFromFavorites') : t('pageView.addToFavorites')}
              </MenuItem>
              {!page.permission && (
                <MenuItem
                  onClick={() => {
                    setMenuOpen(false);
                    props.onToggleLock();
                  }}
                  testId="toggle-lock"
                >
                  {props.lockLabel}
                </MenuItem>
              )}
              <MenuItem
                onClick={() => {
                  setMenuOpen(false);
                  props.onToggleMute();
                }}
                testId="toggle-mute"
              >
                {props.muted ? t('pageView.unmuteNotifications') : t('pageView.muteNotifications')}
              </MenuItem>
            </div>
          )}
        </div>
        {!readOnly && (
          <>
            <button
              type="button"
              className={iconButton}
              title={t('versionHistoryTooltip')}
              onClick={props.onOpenVersions}
              data-testid="versions-button"
            >
              <History size={16} />
            </button>
            <button
              type="button"
              className="rounded bg-ink-800 px-3 py-1 text-sm text-white hover:bg-ink-700"
              title={t('sharePage')}
              onClick={props.onOpenShare}
              data-testid="share-button"
            >
              {t('shareLabel')}
            </button>
          </>
        )}
      </div>
      {unpinMenu && (
        <div
          className="fixed z-50 rounded-lg border border-ink-150 bg-white p-1 shadow-elevated"
          style={{ left: unpinMenu.x, top: unpinMenu.y }}
        >
          <MenuItem onClick={() => props.onTogglePin(unpinMenu.id)}>
            <span className="flex items-center gap-2">
              <PinOff size={13} />
              {t('pageView.unpinFromToolbar')}
            </span>
          </MenuItem>
        </div>
      )}
    </header>
  );
}
