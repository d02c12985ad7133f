// The workspace home: the screen every start lands on.
import { useTranslation } from 'react-i18next';
import { Database, FileText, Plus } from 'lucide-react';
import type { Page } from '../api';
import { currentLanguage } from '../i18n';
import { shortDate } from './homeRules';
import { useWorkspaceHome } from './useWorkspaceHome';

function Glyph({ page, size }: { page: Page; size: number }) {
  if (page.icon) return <span style={{ fontSize: size }}>{page.icon}</span>;
  return page.page_type === 'database' ? (
    <Database size={size} className="text-ink-400" />
  ) : (
    <FileText size={size} className="text-ink-400" />
  );
}

export default function WorkspaceHomePage() {
  const { t } = useTranslation('common');
  const h = useWorkspaceHome();
  const language = currentLanguage();
  if (!h.workspace)
    return (
      <div className="p-8 text-sm text-ink-500" data-testid="home-no-workspace">
        {t('noWorkspaceSelected')}
      </div>
    );

  const button = 'inline-flex items-center gap-1.5 rounded-lg px-3 py-2 text-sm font-medium';
  return (
    <div className="mx-auto max-w-4xl px-6 py-10" data-testid="workspace-home">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div className="flex items-center gap-4">
          <img src="/logo-small.png" alt={t('appName')} className="h-12 w-12 rounded-xl" />
          <div>
            <div className="text-xs font-semibold uppercase tracking-wide text-indigo-600">
              {t('home.workspaceLabel')}
            </div>
            <h1 className="text-2xl font-semibold text-ink-900" data-testid="home-title">
              {h.workspace.name}
            </h1>
            <p className="text-sm text-ink-500" data-testid="home-count">
              {t('home.pageCount', { count: h.count })} · {t('home.collaborativeWorkspace')}
            </p>
          </div>
        </div>
        <div className="flex gap-2">
          <button
            type="button"
            className={`${button} bg-indigo-600 text-white hover:bg-indigo-700`}
            data-testid="home-new-page"
            onClick={() => void h.newPage()}
          >
            <Plus size={15} />
            {t('home.newPage')}
          </button>
          <button
            type="button"
            className={`${button} border border-ink-200 bg-white text-ink-700 hover:bg-ink-50`}
            data-testid="home-new-database"
            onClick={() => void h.newDatabase()}
          >
            <Database size={15} />
            {t('home.newDatabase')}
          </button>
        </div>
      </header>

      {h.loaded && h.count === 0 && (
        <div
          className="mt-12 rounded-2xl border border-dashed border-ink-200 p-10 text-center"
          data-testid="home-empty"
        >
          <h2 className="text-lg font-semibold text-ink-900">{t('home.startSomethingNew')}</h2>
          <p className="mt-1 text-sm text-ink-500">{t('home.createFirstPageDescription')}</p>
          <button
            type="button"
            className={`${button} mt-5 bg-indigo-600 text-white hover:bg-indigo-700`}
            onClick={() => void h.newPage()}
          >
            {t('home.createFirstPage')}
          </button>
        </div>
      )}

      {h.count > 0 && (
        <>
          <section className="mt-10">
            <h2 className="mb-3 text-xs font-semibold uppercase tracking-wide text-ink-500">
              {t('home.recentlyUpdated')}
            </h2>
            <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
              {h.recent.map((page) => (
                <button
                  key={page.id}
                  type="button"
                  data-testid="home-recent"
                  className="rounded-xl border border-ink-150 bg-white p-4 text-left shadow-soft hover:shadow-card"
                  onClick={() => h.open(page.id)}
                >
                  <Glyph page={page} size={22} />
                  <div className="mt-3 truncate text-sm font-medium text-ink-900">{page.title || t('untitled')}</div>
                  <div className="mt-0.5 text-xs text-ink-400">{shortDate(page.updated_at, language)}</div>
                </button>
              ))}
            </div>
          </section>
          <section className="mt-10">
            <h2 className="mb-2 text-xs font-semibold uppercase tracking-wide text-ink-500">{t('home.allPages')}</h2>
            <ul>
              {h.roots.map((page) => (
                <li key={page.id}>
                  <button
                    type="button"
                    data-testid="home-root"
                    className="group flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left hover:bg-ink-100"
                    onClick={() => h.open(page.id)}
                  >
                    <Glyph page={page} size={16} />
                    <span className="flex-1 truncate text-sm text-ink-800">{page.title || t('untitled')}</span>
                    <span className="text-xs text-ink-400 opacity-0 group-hover:opacity-100">
                      {shortDate(page.updated_at, language)}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          </section>
        </>
      )}
    </div>
  );
}
