// A page shared by link, for visitors and signed-in users alike; nothing is saved from here.
import { lazy, Suspense } from 'react';
import { useTranslation } from 'react-i18next';
import { useParams } from 'react-router-dom';
import { FileText } from 'lucide-react';
import type { JSONContent } from '@tiptap/react';
import { Editor } from '../editor/Editor';
import { Sidebar } from '../workspace/Sidebar';
import { sharedMaxWidth } from './sharedRules';
import { useSharedPage } from './useSharedPage';

// Databases load their views on first use, like everywhere else in the app.
const DatabaseContainer = lazy(() =>
  import('../databases/container/DatabaseContainer').then((m) => ({ default: m.DatabaseContainer })),
);

function Centered({ children }: { children: React.ReactNode }) {
  return <div className="flex min-h-[60vh] flex-1 items-center justify-center p-8">{children}</div>;
}

const spinner = (
  <div role="status" className="h-6 w-6 animate-spin rounded-full border-2 border-ink-200 border-t-ink-600" />
);

export default function SharedPageView() {
  const { t } = useTranslation('editor');
  const { token = '' } = useParams();
  const s = useSharedPage(token);
  const badge = (
    <span
      className="rounded-full bg-ink-100 px-2 py-0.5 text-xs font-medium text-ink-600"
      data-testid="view-only-badge"
    >
      👁️ {t('pageView.viewOnly')}
    </span>
  );

  let body: React.ReactNode;
  if (s.loading) body = <Centered>{spinner}</Centered>;
  else if (!s.page)
    body = (
      <Centered>
        <div className="text-center" data-testid="shared-not-found">
          <h1 className="text-lg font-semibold text-ink-900">{t('pageView.notFound')}</h1>
          <p className="mt-1 text-sm text-ink-500">{t('sharedLinkNotFound')}</p>
        </div>
      </Centered>
    );
  else {
    const page = s.page;
    const maxWidth = sharedMaxWidth(page.page_width);
    body = (
      <article
        className={`mx-auto w-full py-10 ${maxWidth === null ? 'px-16' : 'px-6'}`}
        style={maxWidth === null ? undefined : { maxWidth }}
        data-testid="shared-page"
        data-width={maxWidth ?? 'full'}
      >
        {page.icon && <div className="mb-3 text-5xl leading-none">{page.icon}</div>}
        <h1 className="mb-6 text-3xl font-bold text-ink-900" data-testid="shared-title">
          {page.title || t('untitled')}
        </h1>
        {s.isDatabase ? (
          s.database ? (
            <div data-testid="shared-database" data-database={s.database.id}>
              <Suspense fallback={<Centered>{spinner}</Centered>}>
                <DatabaseContainer
                  databaseId={s.database.id}
                  prefetchedDatabase={s.database}
                  shareToken={token}
                  readOnly
                />
              </Suspense>
            </div>
          ) : (
            <Centered>{spinner}</Centered>
          )
        ) : (
          <Editor
            initialContent={(page.content as JSONContent | undefined) ?? null}
            currentPageId={page.id}
            editable={false}
            shareToken={token}
            fullWidth={maxWidth === null}
          />
        )}
      </article>
    );
  }

  if (s.signedIn) {
    return (
      <div className="flex h-screen" data-testid="shared-in-app">
        <Sidebar />
        <main className="flex-1 overflow-y-auto">
          {s.page && <div className="flex items-center gap-2 border-b border-ink-150 px-6 py-2">{badge}</div>}
          {body}
        </main>
      </div>
    );
  }
  return (
    <div className="min-h-screen" data-testid="shared-standalone">
      <div className="sticky top-0 z-10 flex items-center gap-2 border-b border-ink-150 bg-white/90 px-4 py-2 backdrop-blur">
        <FileText size={16} className="text-ink-500" />
        <span className="text-sm font-medium text-ink-800">{t('sharedPage')}</span>
        {badge}
      </div>
      {body}
    </div>
  );
}
