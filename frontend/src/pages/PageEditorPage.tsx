// The page screen: the header over a document or a database page; usePageEditor holds the rest.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useParams } from 'react-router-dom';
import { useTranslation } from 'react-i18next';
import { usePageEditor } from './usePageEditor';
import { PageHeader } from './PageHeader';
import { PageSkeleton } from './PageSkeleton';
import { TemplatePicker } from './TemplatePicker';
import { DocumentPageView } from './DocumentPageView';
import { DatabasePageView } from './DatabasePageView';
import { CommentsPanelFrame } from './panels/CommentsPanelFrame';

const VersionHistory = lazy(() => import('./panels/VersionHistory'));
const ShareDialog = lazy(() => import('./panels/ShareDialog'));
// The comments column's code is fetched while the page opens, so that a press of Comments shows
// the column at once; until it is there the press is answered by the column's empty frame.
const loadCommentsPanel = () => import('./panels/CommentsPanel');
const CommentsPanel = lazy(loadCommentsPanel);
const TableOfContents = lazy(() => import('./panels/TableOfContents'));

export default function PageEditorPage() {
  const { pageId = '' } = useParams();
  const { t } = useTranslation('editor');
  const screen = usePageEditor(pageId);
  const { page } = screen;
  // Opened by the Comments button (not by a link to a comment): the typing goes to the new comment.
  const [commentsPressed, setCommentsPressed] = useState(false);
  const isDocument = !!page && screen.isDocument;
  useEffect(() => {
    if (isDocument) void loadCommentsPanel().catch(() => {});
  }, [isDocument]);

  if (screen.loading) return <PageSkeleton />;
  if (!page) {
    return (
      <div
        className="flex min-h-[60vh] flex-col items-center justify-center gap-2 p-8 text-center"
        data-testid="page-not-found"
      >
        <h1 className="text-lg font-semibold text-ink-800">{t('pageView.notFound')}</h1>
        <p className="text-sm text-ink-500">{t('pageView.notFoundHint')}</p>
      </div>
    );
  }

  return (
    <div
      className="flex h-full flex-col bg-white"
      data-testid="page-view"
      data-page-id={page.id}
      data-width={screen.width}
      data-editable={screen.editable ? 'true' : 'false'}
    >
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
        onOpenVersions={() => screen.togglePanel('versions')}
        onOpenShare={() => screen.togglePanel('share')}
        onToggleComments={() => {
          setCommentsPressed(!screen.commentsOpen);
          screen.setCommentsOpen(!screen.commentsOpen);
        }}
        onToggleToc={() => screen.togglePanel('toc')}
      />
      {screen.isDocument ? (
        <div className="flex min-h-0 flex-1">
          <DocumentPageView screen={screen} page={page} />
          {screen.commentsOpen && (
            <Suspense fallback={<CommentsPanelFrame />}>
              <CommentsPanel
                pageId={page.id}
                focusForm={commentsPressed}
                onClose={() => {
                  setCommentsPressed(false);
                  screen.setCommentsOpen(false);
                }}
                highlightId={screen.highlightComment}
                onHighlightDone={screen.clearHighlightComment}
              />
            </Suspense>
          )}
        </div>
      ) : (
        <DatabasePageView screen={screen} page={page} />
      )}
      <Suspense fallback={null}>
        {screen.panel === 'versions' && (
          <VersionHistory
            pageId={page.id}
            onClose={() => screen.togglePanel('versions')}
            onRestore={screen.restoreVersion}
          />
        )}
        {screen.panel === 'share' && (
          <ShareDialog
            pageId={page.id}
            onClose={() => screen.togglePanel('share')}
            content={screen.editorContent}
            isDatabase={!screen.isDocument}
          />
        )}
        {screen.panel === 'toc' && screen.isDocument && (
          <div
            className="fixed right-4 top-24 z-30 w-56 rounded-lg border border-ink-150 bg-white p-3 shadow-elevated"
            data-testid="toc-panel"
          >
            <TableOfContents editor={screen.editor} />
          </div>
        )}
      </Suspense>
      {screen.templatesOpen && (
        <TemplatePicker onPick={screen.applyTemplate} onClose={() => screen.setTemplatesOpen(false)} />
      )}
    </div>
  );
}
