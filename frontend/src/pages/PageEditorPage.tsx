// The page screen: the header over a document or a database page; usePageEditor holds the rest.
import { useParams } from 'react-router-dom';
import { useTranslation } from 'react-i18next';
import { usePageEditor } from './usePageEditor';
import { PageHeader } from './PageHeader';
import { PageSkeleton } from './PageSkeleton';
import { TemplatePicker } from './TemplatePicker';
import { DocumentPageView } from './DocumentPageView';
import { DatabasePageView } from './DatabasePageView';

export default function PageEditorPage() {
  const { pageId = '' } = useParams();
  const { t } = useTranslation('editor');
  const screen = usePageEditor(pageId);
  const { page } = screen;

  if (screen.loading) return <PageSkeleton />;
  if (!page) {
    return (
      <div className="flex min-h-[60vh] flex-col items-center justify-center gap-2 p-8 text-center" data-testid="page-not-found">
        <h1 className="text-lg font-semibold text-ink-800">{t('pageView.notFound')}</h1>
        <p className="text-sm text-ink-500">{t('pageView.notFoundHint')}</p>
      </div>
    );
  }

  return (
    <div className="flex h-full flex-col bg-white" data-testid="page-view" data-page-id={page.id} data-width={screen.width} data-editable={screen.editable ? 'true' : 'false'}>
      <PageHeader
        page={page}
        userId={screen.userId}
        readOnly={screen.readOnly}
        status={screen.status}
        provider={screen.provider}
        width={screen.width}
        pinned={screen.pinned}
        isFavorite={screen.toggles.favorite}
        muted={screen.toggles.mute}
        lockLabel={screen.lockLabel}
        onWidth={screen.setWidth}
        onTogglePin={screen.togglePin}
        onToggleFavorite={() => screen.toggle('favorite')}
        onToggleLock={() => screen.toggle('lock')}
        onToggleMute={() => screen.toggle('mute')}
      />
      {screen.isDocument ? <DocumentPageView screen={screen} page={page} /> : <DatabasePageView screen={screen} page={page} />}
      {screen.templatesOpen && <TemplatePicker onPick={screen.applyTemplate} onClose={() => screen.setTemplatesOpen(false)} />}
    </div>
  );
}
