// One page's live collaboration: the Yjs document, its IndexedDB copy (written after each key's
// frame) and the service connection, with the collaborator cursor list. Built and torn down by the editor.
import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import type { Editor } from '@tiptap/core';
import { IndexeddbPersistence } from 'y-indexeddb';
import { relativePositionToAbsolutePosition, ySyncPluginKey } from 'y-prosemirror';
import * as Y from 'yjs';
import { yjsDatabaseName } from '../app/storageKeys';
import { WINDOW_EVENTS } from '../app/windowEvents';
import { getSchema } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { COLLAB_FIELD, documentExtensions } from './extensions';
import { StandIns } from './nodes/standIns';
import { safeColor } from './cursorColor';
import { closeQuietConnection, DeadlineAwareness } from './collabDeadlines';
import { retryWhenReachable, type Reachability } from './collabReachability';
import { storesAfterFrame } from './localCopyAfterFrame';

export interface CollaboratorCursor {
  anchor: number;
  head: number;
  name: string;
  color: string;
}

declare global {
  interface Window {
    __collabAwarenessPositions?: CollaboratorCursor[];
  }
}

export interface CollaborationOptions {
  pageId: string;
  url: string;
  /** Read at every (re)connection, so a refreshed access token is used. */
  token: () => string;
  recordPageAccess?: (pageId: string) => void;
  /** Keep a local copy in IndexedDB (off in Node tests). */
  persist?: boolean;
  /** A socket made by the caller (Node tests pass one with a WebSocket polyfill). */
  websocketProvider?: HocuspocusProviderWebsocket;
  /**
   * The reachability check to follow: while it says the service is unreachable, the connection
   * waits for it instead of retrying. Without it the connection retries on its own.
   */
  reachability?: Reachability;
}

export interface CollaborationSession {
  doc: Y.Doc;
  provider: HocuspocusProvider;
  /** Names in the shared document that the editor's schema has no types for. */
  standIns: StandIns;
  /** Calls back whenever the shared document brings such names that were not there before. */
  onNewNames(listener: () => void): () => void;
  /** The editor bound to the document, for mapping cursors to positions. */
  setEditor(editor: Editor | null): void;
  /**
   * Calls back once: when the first sync has succeeded and the local copy has loaded, or after the
   * wait, whichever is first. Seeding before the local copy is in would put a second copy beside it.
   */
  whenSettled(waitMs: number, callback: () => void): () => void;
  destroy(): void;
}

type AwarenessState = Record<string, unknown>;

interface CursorState {
  anchor: unknown;
  head: unknown;
}

/** The cursors of the other collaborators as positions in the local document. */
export function collaboratorCursors(
  states: Map<number, AwarenessState>,
  ownClientId: number,
  toPosition: (relative: unknown) => number | null,
): CollaboratorCursor[] {
  const out: CollaboratorCursor[] = [];
  states.forEach((state, clientId) => {
    if (clientId === ownClientId) return;
    const user = state.user as Record<string, unknown> | undefined;
    const cursor = state.cursor as CursorState | null | undefined;
    if (!user || !cursor || cursor.anchor == null || cursor.head == null) return;
    const anchor = toPosition(cursor.anchor);
    const head = toPosition(cursor.head);
    if (anchor === null || head === null) return;
    out.push({
      anchor,
      head,
      name: typeof user.name === 'string' && user.name ? user.name : 'Unknown',
      color: safeColor(user.color, '#888'),
    });
  });
  return out;
}

const sameCursor = (a: CollaboratorCursor, b: CollaboratorCursor) =>
  a.anchor === b.anchor && a.head === b.head && a.name === b.name && a.color === b.color;

/** Whether two cursor lists show the same; the local user's own moves leave the list as it was. */
export function sameCursors(a: readonly CollaboratorCursor[], b: readonly CollaboratorCursor[]): boolean {
  return a.length === b.length && a.every((cursor, i) => sameCursor(cursor, b[i]));
}

function publishCursors(list: CollaboratorCursor[]): void {
  // Every key press moves the local cursor and so changes the awareness; listeners redraw the
  // editor, so they hear only of changes to the others' cursors.
  if (sameCursors(list, window.__collabAwarenessPositions ?? [])) return;
  window.__collabAwarenessPositions = list;
  window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.collabAwarenessChange));
}

let knownSchema: Schema | null = null;

export function startCollaboration(options: CollaborationOptions): CollaborationSession {
  const doc = new Y.Doc();
  // Watched before anything arrives and before an editor binds, so the binding never meets a name
  // unannounced.
  const standIns = new StandIns((knownSchema ??= getSchema(documentExtensions())));
  const nameListeners = new Set<() => void>();
  const stopNames = standIns.watch(doc.getXmlFragment(COLLAB_FIELD), () => nameListeners.forEach((l) => l()));
  const persistence = options.persist === false ? null : new IndexeddbPersistence(yjsDatabaseName(options.pageId), doc);
  const localCopy = persistence ? storesAfterFrame(persistence) : null;
  options.recordPageAccess?.(options.pageId);
  // The session owns its connection: a provider that makes its own keeps it open (and retrying)
  // after the page has closed.
  const socket = options.websocketProvider ?? new HocuspocusProviderWebsocket({ url: options.url });
  const stopQuietCheck = closeQuietConnection(socket);
  const stopHolding = options.reachability ? retryWhenReachable(socket, options.reachability) : () => {};
  const provider = new HocuspocusProvider({
    websocketProvider: socket,
    name: options.pageId,
    document: doc,
    awareness: new DeadlineAwareness(doc),
    token: options.token,
  });
  let editor: Editor | null = null;

  const toPosition = (relative: unknown): number | null => {
    const binding = editor && !editor.isDestroyed ? ySyncPluginKey.getState(editor.state)?.binding : null;
    if (!binding) return null;
    try {
      return relativePositionToAbsolutePosition(
        doc,
        doc.getXmlFragment(COLLAB_FIELD),
        Y.createRelativePositionFromJSON(relative),
        binding.mapping,
      );
    } catch {
      return null;
    }
  };
  const onAwareness = () => {
    const awareness = provider.awareness;
    if (!awareness) return;
    publishCursors(
      collaboratorCursors(awareness.getStates() as Map<number, AwarenessState>, awareness.clientID, toPosition),
    );
  };
  provider.awareness?.on('change', onAwareness);

  const settleWaiters = new Set<() => void>();
  const localWaiters = new Set<() => void>();
  let localLoaded = persistence === null;
  void Promise.resolve(persistence?.whenSynced).then(() => {
    localLoaded = true;
    localWaiters.forEach((waiter) => waiter());
  });

  return {
    doc,
    provider,
    standIns,
    onNewNames(listener) {
      nameListeners.add(listener);
      return () => nameListeners.delete(listener);
    },
    setEditor(next) {
      editor = next;
    },
    whenSettled(waitMs, callback) {
      let done = false;
      const finish = () => {
        if (done) return;
        cancel();
        callback();
      };
      const whenBoth = () => {
        if (provider.isSynced && localLoaded) finish();
      };
      const onSynced = ({ state }: { state: boolean }) => {
        if (state) whenBoth();
      };
      const timer = setTimeout(finish, waitMs);
      provider.on('synced', onSynced);
      localWaiters.add(whenBoth);
      const cancel = () => {
        done = true;
        clearTimeout(timer);
        provider.off('synced', onSynced);
        localWaiters.delete(whenBoth);
        settleWaiters.delete(cancel);
      };
      settleWaiters.add(cancel);
      whenBoth();
      return cancel;
    },
    destroy() {
      settleWaiters.forEach((cancel) => cancel());
      stopNames();
      nameListeners.clear();
      provider.awareness?.off('change', onAwareness);
      window.__collabAwarenessPositions = [];
      provider.destroy();
      stopQuietCheck();
      stopHolding();
      socket.destroy();
      localCopy?.stop();
      void persistence?.destroy();
      doc.destroy();
    },
  };
}
