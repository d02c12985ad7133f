// The page finder: recent pages, then search results from two characters on.
import { useQuery } from '@tanstack/react-query';
import { Clock, FileText, Search, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../../api/client';
import { queryKeys } from '../../app/queryClient';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useShortcut } from '../../workspace/shortcutDispatcher';
import { freshRecentPages } from '../pageTitles';
import { moveHighlight, paletteMode } from './paletteRules';
import { clearRecentPages, getRecentPages, type RecentPage } from './recentPages';

interface Row {
  id: string;
  title: string;
  icon: string;
  excerpt?: string;
  recent: boolean;
}

const FOCUS_DELAY_MS = 50;

export function SearchPalette({ isOpen, onClose }: { isOpen: boolean; onClose(): void }) {
  const { t } = useTranslation('search');
  const navigate = useNavigate();
  const workspace = useWorkspaceStore((s) => s.current);
  const [query, setQuery] = useState('');
  const [highlight, setHighlight] = useState(0);
  const [recent, setRecent] = useState<RecentPage[]>([]);
  const input = useRef<HTMLInputElement>(null);
  const mode = paletteMode(query);

  useEffect(() => {
    if (!isOpen) {
      setQuery('');
      setHighlight(0);
      return;
    }
    setRecent(getRecentPages());
    const focus = setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(focus);
  }, [isOpen]);

  const search = useQuery({
    queryKey: queryKeys.search(workspace?.id ?? '', query),
    queryFn: () => apiClient.searchPages(workspace!.id, query),
    enabled: isOpen && !!workspace && mode === 'results',
  });
  const results = search.data;
  // The sidebar's page list (same query): recent entries show titles renamed since the visit.
  const pages = useQuery({
    queryKey: queryKeys.pages(workspace?.id ?? ''),
    queryFn: () => apiClient.listPages(workspace!.id),
    enabled: isOpen && !!workspace,
  });
  const recentRows = freshRecentPages(recent, pages.data);

  useEffect(() => setHighlight(0), [results]);

  const rows: Row[] =
    mode === 'recent'
      ? recentRows.map((r) => ({ id: r.id, title: r.title, icon: r.icon, recent: true }))
      : mode === 'results'
        ? (results ?? []).map((h) => ({
            id: h.id,
            title: h.title,
            icon: h.icon,
            excerpt: h.headline || undefined,
            recent: false,
          }))
        : [];

  const open = (id: string) => {
    navigate(`/app/page/${id}`);
    onClose();
  };

  useShortcut('closeSearch', () => onClose(), isOpen);
  useShortcut(
    'moveSearchHighlight',
    (e) => {
      if (rows.length === 0) return false;
      setHighlight((h) => moveHighlight(h, e.key === 'ArrowDown' ? 1 : -1, rows.length));
    },
    isOpen,
  );
  useShortcut(
    'openSearchResult',
    () => {
      if (rows.length === 0) return false;
      const row = rows[Math.min(highlight, rows.length - 1)];
      if (row) open(row.id);
    },
    isOpen,
  );

  if (!isOpen) return null;
  const searching = mode === 'results' && search.isFetching && !results;
  const kbd = 'rounded border border-ink-200 bg-ink-50 px-1 font-mono text-[10px] text-ink-500';
  return (
    <div className="fixed inset-0 z-50 flex items-start justify-center px-4 pt-[12vh]" data-testid="search-palette">
      <div
        className="absolute inset-0 bg-black/30 backdrop-blur-[2px]"
        data-testid="search-backdrop"
        onClick={onClose}
      />
      <div
        role="dialog"
        aria-modal="true"
        className="relative flex max-h-[70vh] w-full max-w-xl flex-col overflow-hidden rounded-xl border border-ink-150 bg-white shadow-modal"
      >
        <div className="flex items-center gap-2 border-b border-ink-100 px-4 py-3">
          <Search size={16} className="shrink-0 text-ink-400" />
          <input
            ref={input}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder={t('placeholder')}
            className="min-w-0 flex-1 bg-transparent text-sm text-ink-900 outline-none placeholder:text-ink-400"
            data-testid="search-input"
          />
          {query && (
            <button
              type="button"
              aria-label={t('clear')}
              onClick={() => setQuery('')}
              className="rounded p-0.5 text-ink-400 hover:bg-ink-100"
            >
              <X size={14} />
            </button>
          )}
          <kbd className={kbd}>Esc</kbd>
        </div>
        <div className="custom-scroll min-h-0 flex-1 overflow-y-auto p-2">
          {mode === 'recent' && recent.length > 0 && (
            <div className="flex items-center justify-between px-2 pb-1 pt-1 text-xs font-medium text-ink-400">
              <span>{t('recentlyVisited')}</span>
              <button
                type="button"
                className="rounded px-1 hover:bg-ink-100 hover:text-ink-600"
                onClick={() => {
                  clearRecentPages();
                  setRecent([]);
                }}
              >
                {t('clear')}
              </button>
            </div>
          )}
          {searching && <p className="px-2 py-6 text-center text-sm text-ink-400">{t('searching')}</p>}
          {mode === 'results' && results && results.length === 0 && (
            <div className="px-2 py-8 text-center" data-testid="search-empty">
              <div className="text-2xl">🔍</div>
              <p className="mt-2 text-sm text-ink-700">{t('noResults', { query: query.trim() })}</p>
              <p className="mt-1 text-xs text-ink-400">{t('noResultsHint')}</p>
            </div>
          )}
          {mode === 'typeMore' && <p className="px-2 py-6 text-center text-sm text-ink-400">{t('typeTwoChars')}</p>}
          {mode === 'recent' && recent.length === 0 && (
            <div className="px-2 py-8 text-center text-sm text-ink-400">
              <FileText size={22} className="mx-auto mb-2 text-ink-300" />
              {t('startTyping')}
            </div>
          )}
          {rows.map((row, i) => (
            <button
              key={row.id}
              type="button"
              data-testid="search-row"
              aria-selected={i === highlight}
              onMouseEnter={() => setHighlight(i)}
              onClick={() => open(row.id)}
              className={`flex w-full items-center gap-3 rounded-lg px-2 py-2 text-left ${i === highlight ? 'bg-indigo-50' : ''}`}
            >
              <span className="flex h-6 w-6 shrink-0 items-center justify-center text-base">
                {row.icon || <FileText size={16} className="text-ink-400" />}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm text-ink-800">{row.title || 'Untitled'}</span>
                {row.excerpt && <span className="block truncate text-xs text-ink-400">{row.excerpt}</span>}
              </span>
              {row.recent && <Clock size={13} className="shrink-0 text-ink-300" />}
            </button>
          ))}
        </div>
        <div className="flex items-center gap-3 border-t border-ink-100 px-4 py-2 text-[11px] text-ink-400">
          <span>
            <kbd className={kbd}>↑</kbd> <kbd className={kbd}>↓</kbd> {t('navigate')}
          </span>
          <span>
            <kbd className={kbd}>↵</kbd> {t('open')}
          </span>
          <span>
            <kbd className={kbd}>Esc</kbd> {t('close')}
          </span>
          {mode === 'results' && results && results.length > 0 && (
            <span className="ml-auto">{t('resultCount', { count: results.length })}</span>
          )}
        </div>
      </div>
    </div>
  );
}
