// The page screen: loads one page, shows header, cover, icon, title and the editor (or the
// database placeholder), and saves title, icon, cover and content 600 ms after the last change.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useNavigate, useParams } from 'react-router-dom';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import type { Editor as TiptapEditor, JSONContent } from '@tiptap/react';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import type * as Y from 'yjs';
import { apiClient, type JsonObject, type Page, type UpdatePageParams, type UserPreferences } from '../api';
import { queryKeys } from '../app/queryClient';
import { registerFlush } from '../app/flushRegistry';
import { PAGE_WIDTHS, toast, useAuthStore, useWorkspaceStore, type PageWidth } from '../stores';
import { IconPicker } from '../components/iconPicker/IconPicker';
import { addRecentPage } from '../components/search/recentPages';
import { Editor } from '../editor/Editor';
import { setCurrentEditor } from '../editor/currentEditor';
import { isEmptyDocument } from '../editor/documentRules';
import { Autosave, type SaveStatus } from './autosave';
import { effectiveWidth, isReadOnly, lockEntryKey, serviceFileId } from './pageRules';
import { PageHeader } from './PageHeader';
import { CoverInput, PageCover } from './PageCover';
import { PageSkeleton } from './PageSkeleton';
import { TemplatePicker } from './TemplatePicker';
import { useShortcut } from '../workspace/shortcutDispatcher';
import { useDeepLinks } from './useDeepLinks';
import { DatabasePageView } from './DatabasePageView';
import type { PageTemplate } from './templates';

/** The service's message, else the screen's own. */
function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

function deleteServiceFile(url: string | null | undefined): void {
  const id = serviceFileId(url);
  if (id) apiClient.deleteFile(id).catch(() => {});
}

export default function PageEditorPage() {
  const { pageId = '' } = useParams();
  const { t } = useTranslation('editor');
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const user = useAuthStore((s) => s.user);
  const workspace = useWorkspaceStore((s) => s.current);
  const pageKey = queryKeys.page(pageId);

  const pageQuery = useQuery({ queryKey: pageKey, queryFn: () => apiClient.getPage(pageId), enabled: !!pageId });
  const page = pageQuery.data;
  const favorites = useQuery({ queryKey: queryKeys.favorites(), queryFn: () => apiClient.listFavorites() });
  const mute = useQuery({ queryKey: queryKeys.pageMute(pageId), queryFn: () => apiClient.getPageMuteStatus(pageId), enabled: !!pageId, retry: false });
  const prefs = useQuery({ queryKey: queryKeys.userPreferences(), queryFn: () => apiClient.getUserPreferences(), staleTime: Infinity, retry: false });

  const readOnly = page ? isReadOnly(page, user?.id) : true;
  const editable = !!page && !readOnly;
  const isDocument = page?.page_type !== 'database';

  const [status, setStatus] = useState<SaveStatus>('idle');
  const [provider, setProvider] = useState<HocuspocusProvider | null>(null);
  const [sharedWidth, setSharedWidth] = useState<unknown>(undefined);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const editorRef = useRef<TiptapEditor | null>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const coverInput = useRef<HTMLInputElement>(null);
  // The last document the editor reported; replies to saves must not roll the editor back.
  const localContent = useRef<JsonObject | null>(null);

  const patchCache = useCallback(
    (fields: Partial<Page>) => queryClient.setQueryData<Page>(queryKeys.page(pageId), (old) => (old ? { ...old, ...fields } : old)),
    [queryClient, pageId],
  );
  const acceptReply = useCallback(
    (reply: Page) => {
      const content = localContent.current ?? reply.content;
      queryClient.setQueryData<Page>(queryKeys.page(pageId), { ...reply, content });
    },
    [queryClient, pageId],
  );

  const autosave = useMemo(
    () =>
      new Autosave({
        save: (changes) => apiClient.updatePage(pageId, changes),
        onSaved: (reply) => {
          acceptReply(reply);
          void queryClient.invalidateQueries({ queryKey: ['pages'] });
        },
        onStatus: setStatus,
      }),
    [pageId, acceptReply, queryClient],
  );
  useEffect(() => {
    localContent.current = null;
    setStatus('idle');
    const flush = () => void autosave.flush();
    window.addEventListener('beforeunload', flush);
    window.addEventListener('pagehide', flush);
    // The window's close waits for this; unload events come too late in the desktop window.
    const unregister = registerFlush(() => autosave.flush());
    return () => {
      unregister();
      window.removeEventListener('beforeunload', flush);
      window.removeEventListener('pagehide', flush);
      autosave.dispose();
    };
  }, [autosave]);

  const change = useCallback(
    (fields: UpdatePageParams): Promise<void> => {
      if (!pageId || readOnly) return Promise.resolve();
      return autosave.change(fields);
    },
    [autosave, pageId, readOnly],
  );

  // Once the editor has reported a change, it is the newest copy: a refetched page or a save
  // reply holding older content must not roll it back.
  const editorContent = (localContent.current ?? page?.content ?? null) as JSONContent | null;

  const onEditorUpdate = useCallback(
    (doc: JSONContent) => {
      localContent.current = doc as JsonObject;
      void change({ content: doc as JsonObject });
    },
    [change],
  );

  // Record the visit; an untitled page gets the focus in its title.
  const visited = useRef<string | null>(null);
  useEffect(() => {
    if (!page || visited.current === page.id) return;
    visited.current = page.id;
    addRecentPage({ id: page.id, title: page.title, icon: page.icon });
    if (!page.title && editable) setTimeout(() => titleRef.current?.focus(), 0);
  }, [page, editable]);

  // Width shared through the collaboration document.
  useEffect(() => {
    setSharedWidth(undefined);
    if (!provider) return;
    const meta: Y.Map<unknown> = provider.document.getMap('page_meta');
    const read = () => setSharedWidth(meta.get('page_width'));
    read();
    meta.observe(read);
    return () => meta.unobserve(read);
  }, [provider]);
  const width = effectiveWidth(provider ? sharedWidth : undefined, page?.page_width);
  const maxWidth = PAGE_WIDTHS.find((w) => w.width === width)?.maxWidthPx ?? null;

  const saveNow = useCallback(async () => {
    if (!page || readOnly) return;
    const content = (editorRef.current?.getJSON() as JsonObject | undefined) ?? page.content;
    try {
      const reply = await autosave.saveNow({ title: page.title, ...(content ? { content } : {}) });
      acceptReply(reply);
      toast.success(t('saved'));
    } catch {
      toast.error(t('failedToSave'));
    }
  }, [page, readOnly, autosave, acceptReply, t]);

  const newPage = useCallback(async () => {
    if (!workspace) return;
    try {
      const created = await apiClient.createPage(workspace.id, { title: '' });
      void queryClient.invalidateQueries({ queryKey: queryKeys.pages(workspace.id) });
      navigate(`/app/page/${created.id}`);
    } catch (error) {
      toast.error(errorText(error, t('failedToSave')));
    }
  }, [workspace, queryClient, navigate, t]);

  useShortcut('newPage', () => void newPage());
  useShortcut('savePage', () => void saveNow());

  useDeepLinks(pageId);

  const setWidth = async (next: PageWidth) => {
    if (!page) return;
    const previous = page;
    patchCache({ page_width: next });
    if (provider) provider.document.getMap('page_meta').set('page_width', next);
    try {
      acceptReply(await apiClient.updatePage(page.id, { page_width: next }));
    } catch {
      queryClient.setQueryData(pageKey, previous);
      if (provider) provider.document.getMap('page_meta').set('page_width', previous.page_width);
      toast.error(t('failedToUpdateWidth'));
    }
  };

  const pinned = prefs.data?.pinned_toolbar_items ?? [];
  const togglePin = async (id: string) => {
    const old: UserPreferences = prefs.data ?? {};
    const list = pinned.includes(id) ? pinned.filter((x) => x !== id) : [...pinned, id];
    const next = { ...old, pinned_toolbar_items: list };
    queryClient.setQueryData(queryKeys.userPreferences(), next);
    try {
      queryClient.setQueryData(queryKeys.userPreferences(), await apiClient.updateUserPreferences(next));
    } catch (error) {
      toast.error(errorText(error, t('pageView.failedToUpdatePreferences')));
    }
  };

  const isFavorite = !!favorites.data?.some((f) => f.page_id === pageId);
  const toggleFavorite = async () => {
    try {
      if (isFavorite) {
        await apiClient.removeFavorite(pageId);
        toast.success(t('removedFromFavorites'));
      } else {
        await apiClient.addFavorite(pageId);
        toast.success(t('addedToFavorites'));
      }
      void queryClient.invalidateQueries({ queryKey: queryKeys.favorites() });
    } catch (error) {
      toast.error(errorText(error, t('failedToUpdateFavorites')));
    }
  };

  const toggleLock = async () => {
    if (!page) return;
    try {
      if (page.locked_by) {
        acceptReply(await apiClient.unlockPage(page.id));
        toast.success(t('pageUnlocked'));
      } else {
        acceptReply(await apiClient.lockPage(page.id));
        toast.success(t('pageLocked'));
      }
    } catch (error) {
      toast.error(errorText(error, t('failedToToggleLock')));
    }
  };

  const muted = !!mute.data?.muted;
  const toggleMute = async () => {
    try {
      if (muted) {
        await apiClient.unmutePageNotifications(pageId);
        toast.success(t('notificationsEnabled'));
      } else {
        await apiClient.mutePageNotifications(pageId);
        toast.success(t('notificationsMuted'));
      }
      void queryClient.invalidateQueries({ queryKey: queryKeys.pageMute(pageId) });
    } catch (error) {
      toast.error(errorText(error, t('failedToUpdateNotifications')));
    }
  };

  const uploadCover = async (file: File) => {
    if (!page || !workspace) return;
    const previous = page.cover_image;
    let url: string;
    try {
      url = (await apiClient.uploadFile(workspace.id, file)).url;
    } catch {
      toast.error(t('failedToUploadCover'));
      return;
    }
    patchCache({ cover_image: url });
    // The old file goes only once the page points at the new one.
    void change({ cover_image: url }).then(() => {
      if (previous !== url) deleteServiceFile(previous);
    });
  };
  const removeCover = () => {
    if (!page) return;
    const previous = page.cover_image;
    patchCache({ cover_image: '' });
    void change({ cover_image: '' }).then(() => deleteServiceFile(previous));
  };

  const applyTemplate = (template: PageTemplate) => {
    setTemplatesOpen(false);
    const ed = editorRef.current;
    if (ed) ed.commands.setContent(template.content, false);
    localContent.current = template.content as JsonObject;
    void change({ content: template.content as JsonObject });
  };

  const onEditorReady = useCallback((ed: TiptapEditor | null) => {
    editorRef.current = ed;
    setCurrentEditor(ed);
  }, []);
  useEffect(() => () => setCurrentEditor(null), []);

  const onAreaClick = (e: MouseEvent<HTMLDivElement>) => {
    const ed = editorRef.current;
    if (!ed || !editable || ed.isDestroyed) return;
    const target = e.target as HTMLElement;
    if (target.closest('.ProseMirror, input, textarea, button, a, [data-type="database-block"]')) return;
    if (window.getSelection()?.toString()) return;
    const rect = ed.view.dom.getBoundingClientRect();
    const left = Math.min(Math.max(e.clientX, rect.left + 1), rect.right - 1);
    const top = Math.min(Math.max(e.clientY, rect.top + 1), rect.bottom - 1);
    const at = ed.view.posAtCoords({ left, top });
    if (at) ed.chain().focus().setTextSelection(at.pos).run();
    else ed.commands.focus('end');
  };

  if (pageQuery.isLoading) return <PageSkeleton />;
  if (pageQuery.isError || !page) {
    return (
      <div className="flex min-h-[60vh] flex-col items-center justify-center gap-2 p-8 text-center" data-testid="page-not-found">
        <h1 className="text-lg font-semibold text-ink-800">{t('pageView.notFound')}</h1>
        <p className="text-sm text-ink-500">{t('pageView.notFoundHint')}</p>
      </div>
    );
  }

  const showTemplates = editable && isDocument && !page.title && isEmptyDocument(editorContent);
  const setTitle = (title: string) => {
    patchCache({ title });
    void change({ title });
  };
  const setIcon = (icon: string) => {
    patchCache({ icon });
    void change({ icon });
  };

  return (
    <div className="flex h-full flex-col bg-white" data-testid="page-view" data-page-id={page.id} data-width={width} data-editable={editable ? 'true' : 'false'}>
      <PageHeader
        page={page}
        userId={user?.id ?? null}
        readOnly={readOnly}
        status={status}
        provider={provider}
        width={width}
        pinned={pinned}
        isFavorite={isFavorite}
        muted={muted}
        lockLabel={t(`pageView.${lockEntryKey(page, user?.id)}`)}
        onWidth={(w) => void setWidth(w)}
        onTogglePin={(id) => void togglePin(id)}
        onToggleFavorite={() => void toggleFavorite()}
        onToggleLock={() => void toggleLock()}
        onToggleMute={() => void toggleMute()}
      />
      {isDocument ? (
        <div className="flex-1 overflow-y-auto" data-pdf-content="" onClick={onAreaClick} data-testid="document-area">
          {page.cover_image && <PageCover url={page.cover_image} editable={editable} onUpload={(f) => void uploadCover(f)} onRemove={removeCover} />}
          <div className="mx-auto px-6 pb-32 sm:px-12" style={{ maxWidth: maxWidth ?? undefined }}>
            <div className={`group ${page.cover_image ? '-mt-8' : 'pt-16'}`}>
              {(page.icon || editable) && (
                <div className="relative mb-2" data-testid="page-icon">
                  <IconPicker current={page.icon ?? ''} editable={editable} onSelect={setIcon} />
                </div>
              )}
              {editable && !page.cover_image && (
                <button type="button" className="mb-2 rounded px-2 py-1 text-xs text-ink-400 opacity-0 hover:bg-ink-100 group-hover:opacity-100" onClick={() => coverInput.current?.click()} data-testid="add-cover">
                  {t('addCover')}
                </button>
              )}
              <CoverInput inputRef={coverInput} onFile={(f) => void uploadCover(f)} />
              {editable ? (
                <input
                  ref={titleRef}
                  className="w-full bg-transparent text-4xl font-bold text-ink-900 placeholder:text-ink-300 focus:outline-none"
                  placeholder={t('untitled')}
                  value={page.title}
                  onChange={(e) => setTitle(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') {
                      e.preventDefault();
                      editorRef.current?.commands.focus('start');
                    }
                  }}
                  data-testid="page-title"
                />
              ) : (
                <h1 className="text-4xl font-bold text-ink-900" data-testid="page-title">{page.title || t('untitled')}</h1>
              )}
            </div>
            <hr className="my-4 border-ink-100" />
            {showTemplates && (
              <div className="mb-4 flex items-center justify-between rounded-lg border border-dashed border-ink-200 px-4 py-3" data-testid="template-offer">
                <div>
                  <div className="text-sm font-medium text-ink-700">{t('pageView.startFromTemplate')}</div>
                  <div className="text-xs text-ink-500">{t('pageView.startFromTemplateHint')}</div>
                </div>
                <button type="button" className="rounded px-2 py-1 text-sm text-ink-600 hover:bg-ink-100" onClick={() => setTemplatesOpen(true)} data-testid="browse-templates">
                  {t('pageView.browseTemplates')}
                </button>
              </div>
            )}
            <Editor
              key={`${page.id}-0`}
              initialContent={editorContent}
              onUpdate={onEditorUpdate}
              currentPageId={page.id}
              editable={editable}
              onProvider={setProvider}
              onEditorReady={onEditorReady}
              fullWidth={width === 'full'}
            />
          </div>
        </div>
      ) : (
        <DatabasePageView
          page={page}
          editable={editable}
          untitled={t('untitledDatabase')}
          icon={
            (page.icon || editable) && (
              <div className="mb-2" data-testid="page-icon">
                <IconPicker current={page.icon ?? ''} editable={editable} size="md" onSelect={setIcon} />
              </div>
            )
          }
          onTitleChange={setTitle}
          onSaveStatusChange={setStatus}
        />
      )}
      {templatesOpen && <TemplatePicker onPick={applyTemplate} onClose={() => setTemplatesOpen(false)} />}
    </div>
  );
}
