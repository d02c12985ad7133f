// The block editor of a page: TipTap over the document schema, with live collaboration while the
// page is editable and the user signed in. It saves nothing itself; changes go to onUpdate.
import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { EditorContent, useEditor, type Editor as TiptapEditor, type JSONContent } from '@tiptap/react';
import type { Transaction } from '@tiptap/pm/state';
import type { Schema } from '@tiptap/pm/model';
import { getSchema } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { ySyncPluginKey } from 'y-prosemirror';
import { useTranslation } from 'react-i18next';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { apiClient, getToken, type JsonObject } from '../api';
import { createNewPage } from '../pages/newPage';
import { COLLAB_URL } from '../config';
import { queryKeys } from '../app/queryClient';
import { onWindowEvent } from '../app/windowEvents';
import { connectivityMonitor } from '../offline/connectivityMonitor';
import { useAuthStore, useLayoutStore, useToastStore, useWorkspaceStore } from '../stores';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { documentExtensions, editorExtensions, type LiveCollaboration } from './extensions';
import { keepUnknown } from './nodes/keptContent';
import { StandIns } from './nodes/standIns';
import { startCollaboration, type CollaborationSession } from './collaboration';
import { cursorColor } from './cursorColor';
import { sameJson } from './documentRules';
import { cleanDocumentJson } from './attributeRules';
import { documentJson } from './documentJson';
import { holdsOnlyOwnChanges, seedIfEmpty, seedOverOwnChanges } from './seed';
import { holdEarlyChange, planSettle, sameAsStoredContent } from './settleRules';
import { isImageFile, uploadInto } from './uploads';
import { getCurrentEditor } from './currentEditor';
import { followReplayedUploads } from './replayedUploads';
import { pickFile } from './filePick';
import { insertNewDatabase } from './databaseInsert';
import { carrySelection, holdKeys, replayKeys, restoreSelection, type CarriedSelection } from './rebuildCarry';
import type { ImageCleanupStorage } from './nodes';
import { SlashCommands } from './menus/slashCommands';
import { createMentions } from './menus/mentions';
import { EditorToolbar } from './toolbar/EditorToolbar';
import { EditorContentArea, EditorDialogs, useMentionSources, usePageChips } from './EditorSurface';
import './editor.css';

export interface EditorProps {
  initialContent: JSONContent | null;
  onUpdate?: (doc: JSONContent) => void;
  currentPageId: string | null;
  editable?: boolean;
  onProvider?: (provider: HocuspocusProvider | null) => void;
  onEditorReady?: (editor: TiptapEditor | null) => void;
  fullWidth?: boolean;
  scrollContainerRef?: RefObject<HTMLElement | null>;
  shareToken?: string;
}

const SEED_WAIT_MS = 2000;
// How long what an instance leaves behind waits for its successor before it is dropped.
const CARRY_WAIT_MS = 2000;

interface Carry {
  pageId: string | null;
  session: CollaborationSession | null;
  keys: ReturnType<typeof holdKeys> | null;
  selection?: CarriedSelection;
  focused?: boolean;
}
// Changes that arrive through the shared document come in bursts (another device typing, a merge
// after a reconnect); the document is read and reported once they pause.
export const REMOTE_REPORT_DELAY_MS = 600;

let schema: Schema | null = null;
/** The document schema, for stored content read before an editor exists. */
const documentSchema = (): Schema => (schema ??= getSchema(documentExtensions()));

/** A change typed (or undone) here, as opposed to one that arrived through the shared document. */
export function isLocalChange(tr: Transaction): boolean {
  const meta = tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean; isUndoRedoOperation?: boolean } | undefined;
  return !meta?.isChangeOrigin || !!meta.isUndoRedoOperation;
}

/** The editor that should act on a window event sent from a menu. */
function actsOnMenuEvent(editor: TiptapEditor): boolean {
  if (editor.isFocused) return true;
  const focusedEditor = document.activeElement?.closest('.ProseMirror');
  return !focusedEditor && getCurrentEditor() === editor;
}

/** The editor of one page; an error inside it leaves the page view and the rest in place. */
export function Editor(props: EditorProps) {
  return (
    <ErrorBoundary part="editor" resetKey={props.currentPageId}>
      <PageEditor {...props} />
    </ErrorBoundary>
  );
}

function PageEditor(props: EditorProps) {
  const { currentPageId, editable = true, fullWidth = false, shareToken } = props;
  // Stored content comes from other writers: unsound attributes never enter the editor, so they
  // are neither drawn nor saved back.
  const initialContent = useMemo(() => cleanDocumentJson(props.initialContent), [props.initialContent]);
  const { t } = useTranslation('editor');
  const user = useAuthStore((s) => s.user);
  const workspace = useWorkspaceStore((s) => s.current);
  const spellcheck = useLayoutStore((s) => s.editorSpellcheck);
  const queryClient = useQueryClient();
  const navigate = useNavigate();

  const callbacks = useRef(props);
  callbacks.current = props;
  const initialRef = useRef(initialContent);
  initialRef.current = initialContent;
  const editableRef = useRef(editable);
  editableRef.current = editable;
  const workspaceRef = useRef(workspace);
  workspaceRef.current = workspace;
  // Without collaboration: set on the frame after creation, so loading is not reported.
  const reporting = useRef(false);
  // During collaboration: whether seeding has been decided, and whether typing waits for it.
  const seeded = useRef(false);
  const held = useRef(false);
  // The last document reported in this collaboration; quiet while settling reports once itself.
  const lastReported = useRef<JSONContent | null>(null);
  const quiet = useRef(false);
  // Settles at once (seed and held typing) when the collaboration ends before it settled.
  const settleNow = useRef<(() => void) | null>(null);
  // A report of changes that arrived through the shared document, waiting for them to pause.
  const remoteReport = useRef<{ timer: ReturnType<typeof setTimeout>; run: () => void } | null>(null);
  // What an instance that is being replaced hands to the next one of the same page and session.
  const carry = useRef<Carry | null>(null);

  const { sources: mentionSources, pages } = useMentionSources(workspace?.id ?? null, currentPageId);
  const [session, setSession] = useState<CollaborationSession | null>(null);
  // Counts the names of unknown types that reached the shared document; the editor is rebuilt with
  // stand-in types for them, so the binding never drops them.
  const [standInCount, setStandInCount] = useState(0);
  // Without collaboration the stored content is all the editor reads: its unknown names, and the
  // attributes its known types do not declare, get types before the editor is built, so that the
  // editor shows and saves them as they are; content with names not seen before rebuilds it.
  const ownStandIns = useMemo(() => new StandIns(documentSchema()), [currentPageId]);
  useMemo(() => ownStandIns.addJson(initialContent), [ownStandIns, initialContent]);
  const userId = user?.id ?? null;
  const userName = user?.name || 'Anonymous';

  // Live collaboration, per page and editable state.
  useEffect(() => {
    reporting.current = false;
    if (!editable || !currentPageId || !getToken()) {
      setSession(null);
      callbacks.current.onProvider?.(null);
      return;
    }
    seeded.current = false;
    held.current = false;
    lastReported.current = null;
    const started = startCollaboration({
      pageId: currentPageId,
      url: COLLAB_URL,
      token: () => getToken() ?? '',
      recordPageAccess: (id) => apiClient.recordPageAccess(id),
      reachability: connectivityMonitor,
    });
    // The stored content may be seeded into the shared document: its unknown names need types too.
    started.standIns.addJson(initialRef.current);
    const offNames = started.onNewNames(() => {
      // From now on the instance refuses typing until it is rebuilt: the keys wait for the new one.
      const old = editorRef.current;
      if (!carry.current && old && !old.isDestroyed && old.view.hasFocus()) {
        const holding: Carry = { pageId: currentPageId, session: started, keys: holdKeys(old.view.dom) };
        carry.current = holding;
        setTimeout(() => carry.current === holding && dropCarry(), CARRY_WAIT_MS);
      }
      setStandInCount((n) => n + 1);
    });
    setSession(started);
    callbacks.current.onProvider?.(started.provider);
    return () => {
      offNames();
      dropCarry();
      settleNow.current?.();
      // What arrived from others before the page closed is saved like the rest.
      remoteReport.current?.run();
      started.destroy();
      setSession(null);
      callbacks.current.onProvider?.(null);
    };
  }, [currentPageId, editable]);

  const collaboration: LiveCollaboration | null = useMemo(
    () =>
      session
        ? { document: session.doc, provider: session.provider, user: { name: userName, color: cursorColor(userId) } }
        : null,
    // The user's name and colour are read when the instance is built.
    [session],
  );

  const editor = useEditor(
    {
      // Nothing rendered here follows the document or the selection (the toolbar subscribes on its
      // own), so a key press must not render the editor's tree again.
      shouldRerenderOnTransaction: false,
      extensions: editorExtensions({
        collaboration,
        standIns: session?.standIns ?? ownStandIns,
        placeholder: { heading: 'Heading…', other: t('typeToStart') },
        extra: [SlashCommands, createMentions(mentionSources)],
      }),
      // Read against the instance's own schema, which holds the stand-in types.
      onBeforeCreate: ({ editor: ed }) => {
        const content = collaboration ? null : keepUnknown(initialRef.current, ed.schema);
        if (content) ed.options.content = content;
      },
      editable,
      editorProps: {
        attributes: { class: 'focus:outline-none', spellcheck: spellcheck ? 'true' : 'false' },
        handlePaste: (_view, event) => {
          if (!editableRef.current) return false;
          const files = Array.from(event.clipboardData?.files ?? []).filter(isImageFile);
          if (files.length === 0) return false;
          event.preventDefault();
          const ws = workspaceRef.current;
          if (!ws) return true;
          void uploadInto(liveEditor, files, 'cursor', uploadTo(ws.id));
          return true;
        },
        // Dropped files are taken by the content area before the editor sees them; blocks move
        // by the drag handle, so any other drop is swallowed.
        handleDrop: () => true,
      },
      onUpdate: ({ editor: ed, transaction }) => {
        if (!collaboration) {
          if (reporting.current) callbacks.current.onUpdate?.(documentJson(ed.state.doc));
          return;
        }
        if (quiet.current) return;
        // Every view saves the merged document, so the stored content follows changes made on
        // other devices too; before settling, the settle step decides what the shared copy needs.
        if (!isLocalChange(transaction)) {
          if (seeded.current) scheduleRemoteReport(ed);
          return;
        }
        if (!seeded.current) {
          if (holdEarlyChange(initialRef.current, holdsOnlyOwnChanges(collaboration.document))) {
            held.current = true;
            return;
          }
          // The shared document already holds content, or there is nothing to seed: nothing
          // will be seeded, so this typing is the newest copy.
          seeded.current = true;
        }
        report(ed);
      },
    },
    [collaboration, standInCount, collaboration ? 0 : ownStandIns.version],
  );
  const editorRef = useRef<TiptapEditor | null>(null);
  editorRef.current = editor;
  // The page's editor now; null once the page is closed.
  const liveEditor = () => (editorRef.current && !editorRef.current.isDestroyed ? editorRef.current : null);
  usePageChips(editor, pages);

  function report(ed: TiptapEditor) {
    cancelRemoteReport();
    const doc = documentJson(ed.state.doc);
    lastReported.current = doc;
    callbacks.current.onUpdate?.(doc);
  }

  function cancelRemoteReport() {
    if (remoteReport.current) clearTimeout(remoteReport.current.timer);
    remoteReport.current = null;
  }

  // Reading the document waits for the changes to pause, so a burst costs one read; a document
  // equal to the one last reported (or stored) is not reported again.
  function scheduleRemoteReport(ed: TiptapEditor) {
    cancelRemoteReport();
    const run = () => {
      cancelRemoteReport();
      if (ed.isDestroyed) return;
      const doc = documentJson(ed.state.doc);
      if (sameAsStoredContent(ed.schema, doc, lastReported.current ?? initialRef.current)) return;
      report(ed);
    };
    remoteReport.current = { timer: setTimeout(run, REMOTE_REPORT_DELAY_MS), run };
  }

  function dropCarry() {
    carry.current?.keys?.stop();
    carry.current = null;
  }
  const closed = useRef(false);
  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      dropCarry();
    };
  }, []);

  // Hand each instance to the host; start reporting after the first frame when not collaborating.
  // An instance rebuilt for newly arrived names takes over its predecessor's selection, focus and
  // held keys; what an instance leaves behind is taken as it is destroyed, while its view still is.
  useEffect(() => {
    if (!editor) return;
    const taken = carry.current;
    carry.current = null;
    if (taken?.selection && taken.pageId === currentPageId && taken.session === session) {
      restoreSelection(editor, taken.selection);
      if (taken.focused) editor.view.focus();
      replayKeys(editor, taken.keys?.stop() ?? []);
    } else taken?.keys?.stop();
    const leave = () => {
      if (closed.current) return;
      const focused = editor.view.hasFocus();
      const keys = carry.current?.keys ?? (focused ? holdKeys(editor.view.dom) : null);
      const left: Carry = { pageId: currentPageId, session, keys, selection: carrySelection(editor), focused };
      carry.current = left;
      // Dropped when no successor takes it (the page closed instead).
      setTimeout(() => carry.current === left && dropCarry(), CARRY_WAIT_MS);
    };
    editor.on('destroy', leave);
    session?.setEditor(editor);
    callbacks.current.onEditorReady?.(editor);
    let frame = 0;
    if (!collaboration) frame = requestAnimationFrame(() => (reporting.current = true));
    return () => {
      editor.off('destroy', leave);
      cancelAnimationFrame(frame);
      reporting.current = false;
      session?.setEditor(null);
      (editor.storage.imageCleanup as ImageCleanupStorage | undefined)?.flush();
      callbacks.current.onEditorReady?.(null);
    };
  }, [editor, collaboration, session]);

  // Once the session settles: seed an empty shared document from the stored content (once per
  // collaboration), put typing held back after the seed, and save a shared copy that holds what
  // the stored content lacks.
  useEffect(() => {
    if (!editor || !session) return;
    let done = false;
    const settle = () => {
      if (done || editor.isDestroyed) return;
      done = true;
      const stored = initialRef.current;
      // What was reported here already stands for the stored content, whatever the host passes back.
      const saved = lastReported.current ?? stored;
      const plan = planSettle(
        {
          stored,
          shared: documentJson(editor.state.doc),
          onlyOwnChanges: holdsOnlyOwnChanges(session.doc),
          held: held.current,
          decided: seeded.current,
        },
        (doc) => sameAsStoredContent(editor.schema, doc, saved),
      );
      seeded.current = true;
      held.current = false;
      quiet.current = true;
      try {
        if (plan.seed === 'into-empty' && stored) {
          if (holdsOnlyOwnChanges(session.doc)) seedOverOwnChanges(session.doc, editor.schema, stored);
          else if (!seedIfEmpty(session.doc, editor.schema, stored))
            editor.commands.setContent(keepUnknown(stored, editor.schema), false);
        } else if (plan.seed === 'under-typing' && stored) {
          const typed = editor.getJSON().content ?? [];
          seedOverOwnChanges(session.doc, editor.schema, stored);
          editor.commands.insertContentAt(editor.state.doc.content.size, typed);
        }
      } finally {
        quiet.current = false;
      }
      if (plan.report) report(editor);
    };
    const cancel = session.whenSettled(SEED_WAIT_MS, settle);
    settleNow.current = () => {
      if (held.current) settle();
    };
    return () => {
      cancel();
      settleNow.current = null;
    };
  }, [editor, session]);

  // Follow the stored content while not collaborating.
  useEffect(() => {
    if (!editor || collaboration || editor.isDestroyed) return;
    if (!initialContent || sameJson(initialContent, documentJson(editor.state.doc))) return;
    editor.commands.setContent(keepUnknown(initialContent, editor.schema), false);
  }, [editor, collaboration, initialContent]);

  useEffect(() => {
    editor?.setEditable(editable, false);
  }, [editor, editable]);

  useEffect(() => followReplayedUploads(() => editor), [editor]);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    editor.view.dom.setAttribute('spellcheck', spellcheck ? 'true' : 'false');
  }, [editor, spellcheck]);

  useEffect(() => {
    if (!editor) return;
    (editor.storage.databaseBlock as { shareToken?: string }).shareToken = shareToken;
  }, [editor, shareToken]);

  // Window events from the "/" menu, subscribed once per instance.
  useEffect(() => {
    if (!editor || !editable) return;
    const offPicker = onWindowEvent('open-media-picker', (detail) => {
      if (!actsOnMenuEvent(editor)) return;
      const image = detail.type === 'image';
      const tell = (key: 'notImage' | 'uploadFailed', file: File) =>
        useToastStore.getState().add(t(`filePick.${key}`, { name: file.name }), 'error');
      // The chooser opens within the key's own task, whatever is still loading: a click on the input
      // outside the user's gesture is ignored by the engine. The workspace is read once a file is chosen,
      // and the file goes to the page's editor as it is then (rebuilt meanwhile when content with new
      // names arrived).
      void pickFile(image ? 'image/*' : '*/*').then((file) => {
        if (!file || !liveEditor()) return;
        if (image && !isImageFile(file)) return tell('notImage', file);
        const ws = workspaceRef.current;
        if (!ws) return tell('uploadFailed', file);
        void uploadInto(liveEditor, [file], 'cursor', {
          ...uploadTo(ws.id),
          as: image ? 'image' : 'file',
          onFailed: (failed) => tell('uploadFailed', failed),
        });
      });
    });
    const offNewPage = onWindowEvent('create-new-page', () => {
      if (!actsOnMenuEvent(editor)) return;
      void linkedPage.current(editor);
    });
    return () => {
      offPicker();
      offNewPage();
    };
  }, [editor, editable, t]);

  const createLinkedPage = async (ed: TiptapEditor) => {
    const ws = workspaceRef.current;
    if (!ws) return;
    const pageId = callbacks.current.currentPageId;
    let created;
    try {
      created = await createNewPage(ws.id, pageId ? { title: '', parent_id: pageId } : { title: '' });
    } catch (error) {
      console.error('Failed to create page:', error);
      return;
    }
    ed.chain()
      .focus()
      .insertContent({ type: 'pageMention', attrs: { pageId: created.id } })
      .run();
    if (pageId && !session) {
      try {
        await apiClient.updatePage(pageId, { content: documentJson(ed.state.doc) as JsonObject });
      } catch (error) {
        console.error('Failed to save page mention:', error);
      }
    }
    void queryClient.invalidateQueries({ queryKey: queryKeys.pages(ws.id) });
    navigate(`/app/page/${created.id}`);
  };
  const linkedPage = useRef(createLinkedPage);
  linkedPage.current = createLinkedPage;

  const dropFiles = (files: File[], pos: number) => {
    const ws = workspaceRef.current;
    if (editor && ws) void uploadInto(liveEditor, files, pos, uploadTo(ws.id));
  };
  const createDatabase = (name: string) => {
    const ws = workspaceRef.current;
    if (!editor || !ws) return;
    void insertNewDatabase(
      editor,
      ws.id,
      name,
      callbacks.current.currentPageId,
      () => void queryClient.invalidateQueries({ queryKey: queryKeys.pages(ws.id) }),
    );
  };

  return (
    <div className="flex flex-col" data-testid="editor">
      {editor && editable && <EditorToolbar editor={editor} fullWidth={fullWidth} />}
      <EditorContentArea
        editor={editor}
        editable={editable}
        fullWidth={fullWidth}
        scrollContainerRef={props.scrollContainerRef}
        onFileDrop={dropFiles}
      >
        <EditorContent editor={editor} />
      </EditorContentArea>
      <EditorDialogs
        editor={editor}
        editable={editable}
        workspaceId={workspace?.id ?? null}
        actsOnMenuEvent={actsOnMenuEvent}
        onDatabaseCreate={createDatabase}
      />
    </div>
  );
}

const uploadTo = (workspaceId: string) => ({ upload: (file: File) => apiClient.uploadFile(workspaceId, file) });
