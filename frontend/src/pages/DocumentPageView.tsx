// A document page: the scrolling area with cover, icon, title, the template offer and the editor.
import { useRef, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { Page } from '../api';
import { IconPicker } from '../components/iconPicker/IconPicker';
import { TitleField } from '../components/TitleField';
import { Editor } from '../editor/Editor';
import { focusEditorNow } from '../editor/focusNow';
import { writeBelowLastBlock } from '../editor/nodes/blockCaret';
import { clampIntoEditor } from './pageActions';
import { SCREEN_ONLY } from '../components/screenOnly';
import { CoverInput, PageCover } from './PageCover';
import type { PageEditorScreen } from './usePageEditor';

// Clicks on these keep their own meaning; a click elsewhere in the area moves the cursor.
const OWN_CLICKS = '.ProseMirror, input, textarea, button, a, [data-type="database-block"]';

export function DocumentPageView({ screen, page }: { screen: PageEditorScreen; page: Page }) {
  const { t } = useTranslation('editor');
  const { editable, editorRef } = screen;
  const coverInput = useRef<HTMLInputElement>(null);

  const onAreaClick = (e: MouseEvent<HTMLDivElement>) => {
    const ed = editorRef.current;
    if (!ed || !editable || ed.isDestroyed) return;
    if ((e.target as HTMLElement).closest(OWN_CLICKS)) return;
    if (window.getSelection()?.toString()) return;
    if (writeBelowLastBlock(ed, e.clientY)) return;
    const at = ed.view.posAtCoords(clampIntoEditor(e.clientX, e.clientY, ed.view.dom.getBoundingClientRect()));
    if (at) ed.chain().focus().setTextSelection(at.pos).run();
    else ed.commands.focus('end');
  };

  return (
    <div className="flex-1 overflow-y-auto" onClick={onAreaClick} data-testid="document-area">
      {/* The export copies this element: it must not be the scrolling one, whose copy would start
          where the view was scrolled to. */}
      <div data-pdf-content="">
        {page.cover_image && (
          <PageCover
            url={page.cover_image}
            editable={editable}
            onUpload={screen.uploadCover}
            onRemove={screen.removeCover}
          />
        )}
        {/* The side margins shrink with the column (8 % of it, 24 to 48 px), so that a column
            narrowed by the side panels keeps room for its text. */}
        <div
          className="mx-auto px-[clamp(1.5rem,8%,3rem)] pb-32"
          style={{ maxWidth: screen.maxWidth ?? undefined }}
          data-testid="page-column"
        >
          <div className={`group ${page.cover_image ? '-mt-8' : 'pt-16'}`}>
            {(page.icon || editable) && (
              <div className="relative mb-2" data-testid="page-icon" {...(page.icon ? {} : SCREEN_ONLY)}>
                <IconPicker current={page.icon ?? ''} editable={editable} onSelect={screen.setIcon} />
              </div>
            )}
            {editable && !page.cover_image && (
              <button
                type="button"
                className="mb-2 rounded px-2 py-1 text-xs text-ink-400 opacity-0 hover:bg-ink-100 group-hover:opacity-100"
                {...SCREEN_ONLY}
                onClick={() => coverInput.current?.click()}
                data-testid="add-cover"
              >
                {t('addCover')}
              </button>
            )}
            <CoverInput inputRef={coverInput} onFile={screen.uploadCover} />
            {editable ? (
              <TitleField
                fieldRef={screen.titleRef}
                className="text-4xl font-bold text-ink-900 placeholder:text-ink-300"
                placeholder={t('untitled')}
                value={page.title}
                onChange={screen.setTitle}
                onEnter={() => focusEditorNow(editorRef.current, 'start')}
                testId="page-title"
              />
            ) : (
              <h1 className="text-4xl font-bold text-ink-900 [overflow-wrap:anywhere]" data-testid="page-title">
                {page.title || t('untitled')}
              </h1>
            )}
          </div>
          <hr className="my-4 border-ink-100" />
          {screen.showTemplates && (
            <div
              className="mb-4 flex items-center justify-between rounded-lg border border-dashed border-ink-200 px-4 py-3"
              {...SCREEN_ONLY}
              data-testid="template-offer"
            >
              <div>
                <div className="text-sm font-medium text-ink-700">{t('pageView.startFromTemplate')}</div>
                <div className="text-xs text-ink-500">{t('pageView.startFromTemplateHint')}</div>
              </div>
              <button
                type="button"
                className="rounded px-2 py-1 text-sm text-ink-600 hover:bg-ink-100"
                onClick={() => screen.setTemplatesOpen(true)}
                data-testid="browse-templates"
              >
                {t('pageView.browseTemplates')}
              </button>
            </div>
          )}
          <Editor
            key={`${page.id}-${screen.restoreCount}`}
            initialContent={screen.editorContent}
            onUpdate={screen.onEditorUpdate}
            currentPageId={page.id}
            editable={editable}
            onProvider={screen.setProvider}
            onEditorReady={screen.onEditorReady}
            fullWidth={screen.width === 'full'}
          />
        </div>
      </div>
    </div>
  );
}
