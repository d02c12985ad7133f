// A database page: its icon and title above the database itself.
import { lazy, Suspense, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, type Page } from '../api';
import { pageDatabases, pageReads } from '../databases/container/pageDatabaseMemory';
import { IconPicker } from '../components/iconPicker/IconPicker';
import { TitleField } from '../components/TitleField';
import type { PageEditorScreen } from './usePageEditor';

const DatabaseContainer = lazy(() =>
  import('../databases/container/DatabaseContainer').then((m) => ({ default: m.DatabaseContainer })),
);

export function DatabasePageView({ screen, page }: { screen: PageEditorScreen; page: Page }) {
  const { t } = useTranslation('editor');
  const { editable } = screen;
  const untitled = t('untitledDatabase');
  // A database page seen before starts its reads now, not once the database below has mounted.
  useMemo(() => pageDatabases.readAhead(page.id, null, pageReads(apiClient)), [page.id]);
  return (
    <div className="flex min-h-0 flex-1 flex-col px-12 pt-12" data-testid="database-page">
      {(page.icon || editable) && (
        <div className="mb-2" data-testid="page-icon">
          <IconPicker current={page.icon ?? ''} editable={editable} size="md" onSelect={screen.setIcon} />
        </div>
      )}
      {editable ? (
        <TitleField
          className="text-3xl font-bold text-ink-900 placeholder:text-ink-300"
          placeholder={untitled}
          value={page.title}
          onChange={screen.setTitle}
          testId="page-title"
        />
      ) : (
        <h1 className="text-3xl font-bold text-ink-900 [overflow-wrap:anywhere]">{page.title || untitled}</h1>
      )}
      <div className="mt-6 min-h-0 flex-1">
        <Suspense fallback={null}>
          <DatabaseContainer pageId={page.id} onSaveStatusChange={screen.setStatus} readOnly={!editable} />
        </Suspense>
      </div>
    </div>
  );
}
