// What surrounds the editor's text: the content area with the drag handle, the table menu and
// click-to-focus, the URL dialog and database picker opened by the "/" menu, and the live page
// and member lists that the "@" menu and the page chips read.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import type { Editor as TiptapEditor } from '@tiptap/react';
import { useQuery } from '@tanstack/react-query';
import { apiClient, type Member, type Page } from '../api';
import { queryKeys } from '../app/queryClient';
import { onWindowEvent } from '../app/windowEvents';
import type { MentionSources } from './menus/mentions';
import type { PageMentionStorage } from './nodes/pageMention';
import { DragHandle } from './drag/dragHandle';
import { focusFromContainerClick } from './toolbar/contentClick';
import { TableMenu, openTableMenu, type TableMenuAt } from './toolbar/TableMenu';
import { URL_DIALOGS, UrlDialog } from './toolbar/UrlDialog';
import { DatabasePicker } from './toolbar/DatabasePicker';
import { urlDialogInsert } from './toolbar/pickerRules';
import { caretAfterInsertedBlock } from './nodes/blockCaret';
import { insertExistingDatabase } from './databaseInsert';
import './surface.css';

const NO_PAGES: Page[] = [];
const NO_MEMBERS: Member[] = [];

/** The workspace's pages and members, as live lists for the "@" menu; stable across renders. */
export function useMentionSources(
  workspaceId: string | null,
  pageId: string | null,
): { sources: MentionSources; pages: Page[] } {
  const pages = useQuery({
    queryKey: queryKeys.pages(workspaceId ?? ''),
    queryFn: () => apiClient.listPages(workspaceId!),
    enabled: !!workspaceId,
  });
  const members = useQuery({
    queryKey: queryKeys.workspaceMembers(workspaceId ?? ''),
    queryFn: () => apiClient.listWorkspaceMembers(workspaceId!),
    enabled: !!workspaceId,
  });
  const live = useRef({ pages: NO_PAGES, members: NO_MEMBERS, pageId });
  live.current = { pages: pages.data ?? NO_PAGES, members: members.data ?? NO_MEMBERS, pageId };
  const sources = useMemo<MentionSources>(
    () => ({
      pages: () => live.current.pages,
      members: () => live.current.members,
      pageId: () => live.current.pageId,
      notify: (page, user) => apiClient.mentionNotify(page, user),
    }),
    [],
  );
  return { sources, pages: pages.data ?? NO_PAGES };
}

/** Hands the page list to the page chips of an editor. */
export function usePageChips(editor: TiptapEditor | null, pages: Page[]): void {
  useEffect(() => {
    (editor?.storage.pageMention as PageMentionStorage | undefined)?.setPages(pages);
  }, [editor, pages]);
}

function actsHere(editor: TiptapEditor, acts: (editor: TiptapEditor) => boolean) {
  return !editor.isDestroyed && acts(editor);
}

export interface EditorDialogsProps {
  editor: TiptapEditor | null;
  editable: boolean;
  workspaceId: string | null;
  /** Whether this editor is the one a menu event is meant for. */
  actsOnMenuEvent(editor: TiptapEditor): boolean;
  onDatabaseCreate(name: string): void;
}

/** The URL dialog and the database picker, opened by window events from the "/" menu. */
export function EditorDialogs({
  editor,
  editable,
  workspaceId,
  actsOnMenuEvent,
  onDatabaseCreate,
}: EditorDialogsProps) {
  const [urlFor, setUrlFor] = useState<'youtube' | 'embed' | null>(null);
  const [picker, setPicker] = useState(false);
  const acts = useRef(actsOnMenuEvent);
  acts.current = actsOnMenuEvent;
  useEffect(() => {
    if (!editor || !editable) return;
    const offUrl = onWindowEvent(
      'open-url-input',
      (detail) => actsHere(editor, acts.current) && setUrlFor(detail.type),
    );
    const offPicker = onWindowEvent('open-database-picker', () => actsHere(editor, acts.current) && setPicker(true));
    return () => {
      offUrl();
      offPicker();
    };
  }, [editor, editable]);
  if (!editor) return null;

  // Asked first without focusing the editor, so a refused address leaves the focus in the dialog.
  const embed = (url: string): boolean => {
    if (!urlFor) return false;
    const insert = urlDialogInsert(urlFor, url);
    if (insert.kind === 'youtube') {
      // An address the video extension cannot read is kept as entered.
      const attrs = { src: insert.src };
      if (editor.can().setYoutubeVideo(attrs))
        editor.chain().focus().setYoutubeVideo(attrs).command(caretAfterInsertedBlock).run();
      else editor.chain().focus().insertContent({ type: 'youtube', attrs }).command(caretAfterInsertedBlock).run();
    } else {
      if (!editor.can().insertEmbed(insert.url)) return false;
      editor.chain().focus().insertEmbed(insert.url).command(caretAfterInsertedBlock).run();
    }
    setUrlFor(null);
    return true;
  };
  return (
    <>
      {urlFor && <UrlDialog {...URL_DIALOGS[urlFor]} onConfirm={embed} onClose={() => setUrlFor(null)} />}
      {picker && workspaceId && (
        <DatabasePicker
          workspaceId={workspaceId}
          onSelect={(db) => {
            setPicker(false);
            insertExistingDatabase(editor, db.id);
          }}
          onCreate={(name) => {
            setPicker(false);
            onDatabaseCreate(name);
          }}
          onClose={() => setPicker(false)}
        />
      )}
    </>
  );
}

export interface EditorContentAreaProps {
  editor: TiptapEditor | null;
  editable: boolean;
  fullWidth: boolean;
  scrollContainerRef?: RefObject<HTMLElement | null>;
  onFileDrop(files: File[], pos: number): void;
  children: ReactNode;
}

/** The content container: drag handle, file drops from outside, the table menu and click-to-focus. */
export function EditorContentArea({
  editor,
  editable,
  fullWidth,
  scrollContainerRef,
  onFileDrop,
  children,
}: EditorContentAreaProps) {
  const area = useRef<HTMLDivElement>(null);
  const [tableMenu, setTableMenu] = useState<TableMenuAt | null>(null);
  const drop = useRef(onFileDrop);
  drop.current = onFileDrop;
  const scroll = useRef(scrollContainerRef);
  scroll.current = scrollContainerRef;

  useEffect(() => {
    const container = area.current;
    if (!editor || !editable || !container) return;
    const handle = new DragHandle({
      editor,
      container,
      scrollContainer: () => scroll.current?.current ?? null,
      onFileDrop: (files, pos) => drop.current(files, pos),
    });
    return () => handle.destroy();
  }, [editor, editable]);

  const closeTableMenu = useCallback(() => setTableMenu(null), []);
  return (
    <div
      ref={area}
      className={`editor-content ${fullWidth ? 'sm:px-8' : ''}`}
      onClick={(e) => focusFromContainerClick(editor, e, () => editor?.commands.focus())}
      onContextMenu={(e) => {
        if (editor && editable) {
          const at = openTableMenu(editor, e);
          if (at) setTableMenu(at);
        }
      }}
      onDrop={(e) => {
        if (e.dataTransfer.files.length === 0) e.preventDefault();
      }}
    >
      {children}
      {tableMenu && editor && <TableMenu editor={editor} at={tableMenu} onClose={closeTableMenu} />}
    </div>
  );
}
