// The page screen's queries and actions: the page, favourites, mute status and preferences; the
// autosave of title, icon, cover and content; width, pins, toggles, cover, templates and the
// keyboard's new page and save now. The views only render what this returns.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import type { Editor as TiptapEditor, JSONContent } from '@tiptap/react';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import type * as Y from 'yjs';
import { apiClient, type JsonObject, type Page, type UpdatePageParams, type UserPreferences } from '../api';
import { queryKeys } from '../app/queryClient';
import { flushOnLeave } from '../app/flushRegistry';
import { PAGE_WIDTHS, toast, useAuthStore, useWorkspaceStore, type PageWidth } from '../stores';
import { addRecentPage } from '../components/search/recentPages';
import { setCurrentEditor } from '../editor/currentEditor';
import { useShortcut } from '../workspace/shortcutDispatcher';
import { Autosave, type SaveStatus } from './autosave';
import { effectiveWidth, isReadOnly, lockEntryKey } from './pageRules';
import { createNewPage } from './newPage';
import {
  acceptedPage,
  freedCoverFile,
  offersTemplates,
  saveNowFields,
  togglePinned,
  toggleStates,
  toggleStep,
  type PageToggle,
  type ToggleCall,
} from './pageActions';
import { useDeepLinks } from './useDeepLinks';
import { favoritesRead, pageMuteRead, pageRead, preferencesRead } from './pageReads';
import { replaceLiveContent } from './liveRestore';
import { documentJson } from '../editor/documentJson';
import type { PageTemplate } from './templates';

const editorJson = (editor: TiptapEditor | null): JsonObject | undefined =>
  editor && !editor.isDestroyed ? (documentJson(editor.state.doc) as JsonObject) : undefined;

/** The service's message, else the screen's own. */
function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

function deleteFreedCover(previous: string | null | undefined, next: string): void {
  const id = freedCoverFile(previous, next);
  if (id) apiClient.deleteFile(id).catch(() => {});
}

const TOGGLE_CALLS: Record<ToggleCall, (pageId: string) => Promise<unknown>> = {
  addFavorite: (id) => apiClient.addFavorite(id),
  removeFavorite: (id) => apiClient.removeFavorite(id),
  lockPage: (id) => apiClient.lockPage(id),
  unlockPage: (id) => apiClient.unlockPage(id),
  mutePageNotifications: (id) => apiClient.mutePageNotifications(id),
  unmutePageNotifications: (id) => apiClient.unmutePageNotifications(id),
};

/** The panels that open over the page; comments have a column of their own. */
export type PagePanel = 'versions' | 'share' | 'toc';

export interface PageEditorScreen {
  pageId: string;
  loading: boolean;
  /** Set once loaded; null when the page failed to load or does not exist. */
  page: Page | null;
  userId: string | null;
  readOnly: boolean;
  editable: boolean;
  isDocument: boolean;
  status: SaveStatus;
  provider: HocuspocusProvider | null;
  width: PageWidth;
  /** Content width in px; null for full width. */
  maxWidth: number | null;
  pinned: readonly string[];
  toggles: Record<PageToggle, boolean>;
  lockLabel: string;
  /** The document the editor starts from: the editor's own newest copy once it has one. */
  editorContent: JSONContent | null;
  showTemplates: boolean;
  templatesOpen: boolean;
  editorRef: React.MutableRefObject<TiptapEditor | null>;
  titleRef: React.RefObject<HTMLTextAreaElement>;
  setStatus(status: SaveStatus): void;
  setProvider(provider: HocuspocusProvider | null): void;
  setTitle(title: string): void;
  setIcon(icon: string): void;
  setWidth(width: PageWidth): void;
  togglePin(id: string): void;
  toggle(which: PageToggle): void;
  uploadCover(file: File): void;
  removeCover(): void;
  setTemplatesOpen(open: boolean): void;
  applyTemplate(template: PageTemplate): void;
  onEditorUpdate(doc: JSONContent): void;
  onEditorReady(editor: TiptapEditor | null): void;
  /** Goes up with each restored version, so the editor starts afresh. */
  restoreCount: number;
  panel: PagePanel | null;
  togglePanel(panel: PagePanel): void;
  commentsOpen: boolean;
  setCommentsOpen(open: boolean): void;
  highlightComment: string | null;
  clearHighlightComment(): void;
  restoreVersion(versionId: string): Promise<void>;
  /** The editor instance, as state, for the panels that follow it. */
  editor: TiptapEditor | null;
}

export function usePageEditor(pageId: string): PageEditorScreen {
  const { t } = useTranslation('editor');
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const user = useAuthStore((s) => s.user);
  const workspace = useWorkspaceStore((s) => s.current);
  const pageKey = queryKeys.page(pageId);

  const pageQuery = useQuery(pageRead(pageId));
  const page = pageQuery.data ?? null;
  const favorites = useQuery(favoritesRead());
  const mute = useQuery(pageMuteRead(pageId));
  const prefs = useQuery(preferencesRead());

  const readOnly = page ? isReadOnly(page, user?.id) : true;
  const editable = !!page && !readOnly;
  const isDocument = page?.page_type !== 'database';

  const [status, setStatus] = useState<SaveStatus>('idle');
  const [provider, setProvider] = useState<HocuspocusProvider | null>(null);
  const [sharedWidth, setSharedWidth] = useState<unknown>(undefined);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [restoreCount, setRestoreCount] = useState(0);
  const [panel, setPanel] = useState<PagePanel | null>(null);
  const [commentsOpen, setCommentsOpen] = useState(false);
  const [highlightComment, setHighlightComment] = useState<string | null>(null);
  const [editor, setEditor] = useState<TiptapEditor | null>(null);
  const editorRef = useRef<TiptapEditor | null>(null);
  const titleRef = useRef<HTMLTextAreaElement>(null);
  // The last document the editor reported; replies to saves must not roll the editor back.
  const localContent = useRef<JsonObject | null>(null);

  const patchCache = useCallback(
    (fields: Partial<Page>) =>
      queryClient.setQueryData<Page>(queryKeys.page(pageId), (old) => (old ? { ...old, ...fields } : old)),
    [queryClient, pageId],
  );
  const acceptReply = useCallback(
    (reply: Page) => queryClient.setQueryData<Page>(queryKeys.page(pageId), acceptedPage(reply, localContent.current)),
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
    const stop = flushOnLeave(() => autosave.flush());
    return () => {
      stop();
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
    try {
      const reply = await autosave.saveNow(saveNowFields(page, editorJson(editorRef.current)));
      acceptReply(reply);
      toast.success(t('saved'));
    } catch {
      toast.error(t('failedToSave'));
    }
  }, [page, readOnly, autosave, acceptReply, t]);

  const newPage = useCallback(async () => {
    if (!workspace) return;
    try {
      const created = await createNewPage(workspace.id, { title: '' });
      void queryClient.invalidateQueries({ queryKey: queryKeys.pages(workspace.id) });
      navigate(`/app/page/${created.id}`);
    } catch (error) {
      toast.error(errorText(error, t('failedToSave')));
    }
  }, [workspace, queryClient, navigate, t]);

  useShortcut('newPage', () => void newPage());
  useShortcut('savePage', () => void saveNow());

  const openComment = useCallback((commentId: string) => {
    setCommentsOpen(true);
    setHighlightComment(commentId);
  }, []);
  useDeepLinks(pageId, openComment);
  const clearHighlightComment = useCallback(() => setHighlightComment(null), []);

  useEffect(() => {
    setPanel(null);
    setCommentsOpen(false);
    setRestoreCount(0);
  }, [pageId]);

  // Pending edits go first, so that none of them lands on top of the restored content. Under live
  // collaboration the shared document itself is replaced (and with it every collaborator's view and
  // the local copy); the restore counts as done only once that is confirmed.
  const restoreVersion = async (versionId: string) => {
    await autosave.flush();
    if (autosave.hasPending) throw new Error('Unsaved changes could not be saved first');
    await apiClient.restorePageVersion(pageId, versionId);
    const restored = await apiClient.getPage(pageId);
    const ed = editorRef.current;
    if (provider && ed && !ed.isDestroyed && restored.content) {
      await replaceLiveContent({ pageId, editor: ed, provider }, restored.content as JSONContent);
    }
    localContent.current = null;
    queryClient.setQueryData(pageKey, restored);
    void queryClient.invalidateQueries({ queryKey: pageKey });
    setRestoreCount((c) => c + 1);
  };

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
    const next: UserPreferences = { ...(prefs.data ?? {}), pinned_toolbar_items: togglePinned(pinned, id) };
    queryClient.setQueryData(queryKeys.userPreferences(), next);
    try {
      queryClient.setQueryData(queryKeys.userPreferences(), await apiClient.updateUserPreferences(next));
    } catch (error) {
      toast.error(errorText(error, t('pageView.failedToUpdatePreferences')));
    }
  };

  const favoriteIds = useMemo(() => (favorites.data ?? []).map((f) => f.page_id), [favorites.data]);
  const toggles = toggleStates({ id: pageId, locked_by: page?.locked_by }, favoriteIds, !!mute.data?.muted);
  const toggle = async (which: PageToggle) => {
    if (!page) return;
    const step = toggleStep(which, toggles[which]);
    try {
      const reply = await TOGGLE_CALLS[step.call](page.id);
      if (step.followUp === 'acceptPage') acceptReply(reply as Page);
      toast.success(t(step.done));
      if (step.followUp === 'refetchFavorites') void queryClient.invalidateQueries({ queryKey: queryKeys.favorites() });
      if (step.followUp === 'refetchMute') void queryClient.invalidateQueries({ queryKey: queryKeys.pageMute(pageId) });
    } catch (error) {
      toast.error(errorText(error, t(step.failed)));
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
    void change({ cover_image: url }).then(() => deleteFreedCover(previous, url));
  };
  const removeCover = () => {
    if (!page) return;
    const previous = page.cover_image;
    patchCache({ cover_image: '' });
    void change({ cover_image: '' }).then(() => deleteFreedCover(previous, ''));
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
    setEditor(ed);
    setCurrentEditor(ed);
  }, []);
  useEffect(() => () => setCurrentEditor(null), []);

  const setTitle = (title: string) => {
    patchCache({ title });
    void change({ title });
  };
  const setIcon = (icon: string) => {
    patchCache({ icon });
    void change({ icon });
  };

  return {
    pageId,
    loading: pageQuery.isLoading,
    page: pageQuery.isError ? null : page,
    userId: user?.id ?? null,
    readOnly,
    editable,
    isDocument,
    status,
    provider,
    width,
    maxWidth,
    pinned,
    toggles,
    lockLabel: page ? t(`pageView.${lockEntryKey(page, user?.id)}`) : '',
    editorContent,
    showTemplates: !!page && offersTemplates(page, editable, editorContent),
    templatesOpen,
    editorRef,
    titleRef,
    setStatus,
    setProvider,
    setTitle,
    setIcon,
    setWidth: (w) => void setWidth(w),
    togglePin: (id) => void togglePin(id),
    toggle: (which) => void toggle(which),
    uploadCover: (f) => void uploadCover(f),
    removeCover,
    setTemplatesOpen,
    applyTemplate,
    onEditorUpdate,
    onEditorReady,
    restoreCount,
    panel,
    togglePanel: (next) => setPanel((current) => (current === next ? null : next)),
    commentsOpen,
    setCommentsOpen,
    highlightComment,
    clearHighlightComment,
    restoreVersion,
    editor,
  };
}
