// What the page view's actions decide before and after they call the service: which call a
// toggle makes and what it says, the pinned-tool list, which cover file a change frees, whether
// templates are offered and where a click beside the editor puts the cursor.
import type { JSONContent } from '@tiptap/core';
import type { JsonObject, Page } from '../api';
import { isEmptyDocument } from '../editor/documentRules';
import { serviceFileId } from './pageRules';

export type PageToggle = 'favorite' | 'lock' | 'mute';

/** The service call of one direction of a toggle. */
export type ToggleCall =
  'addFavorite' | 'removeFavorite' | 'lockPage' | 'unlockPage' | 'mutePageNotifications' | 'unmutePageNotifications';

/** What follows a successful call: the reply is the page, or a cached list goes stale. */
export type ToggleFollowUp = 'acceptPage' | 'refetchFavorites' | 'refetchMute';

export interface ToggleStep {
  call: ToggleCall;
  /** Catalogue key of the success toast. */
  done: string;
  /** Catalogue key shown when the service gives no message of its own. */
  failed: string;
  followUp: ToggleFollowUp;
}

interface ToggleRow {
  whenOn: Pick<ToggleStep, 'call' | 'done'>;
  whenOff: Pick<ToggleStep, 'call' | 'done'>;
  failed: string;
  followUp: ToggleFollowUp;
}

const TOGGLES: Record<PageToggle, ToggleRow> = {
  favorite: {
    whenOn: { call: 'removeFavorite', done: 'removedFromFavorites' },
    whenOff: { call: 'addFavorite', done: 'addedToFavorites' },
    failed: 'failedToUpdateFavorites',
    followUp: 'refetchFavorites',
  },
  lock: {
    whenOn: { call: 'unlockPage', done: 'pageUnlocked' },
    whenOff: { call: 'lockPage', done: 'pageLocked' },
    failed: 'failedToToggleLock',
    followUp: 'acceptPage',
  },
  mute: {
    whenOn: { call: 'unmutePageNotifications', done: 'notificationsEnabled' },
    whenOff: { call: 'mutePageNotifications', done: 'notificationsMuted' },
    failed: 'failedToUpdateNotifications',
    followUp: 'refetchMute',
  },
};

/** The step that turns `toggle` off when it is on, on otherwise. */
export function toggleStep(toggle: PageToggle, isOn: boolean): ToggleStep {
  const row = TOGGLES[toggle];
  return { ...(isOn ? row.whenOn : row.whenOff), failed: row.failed, followUp: row.followUp };
}

/** Whether each toggle is on for this page. */
export function toggleStates(
  page: Pick<Page, 'id' | 'locked_by'>,
  favoritePageIds: readonly string[],
  muted: boolean,
): Record<PageToggle, boolean> {
  return { favorite: favoritePageIds.includes(page.id), lock: !!page.locked_by, mute: muted };
}

/** A pinned tool is unpinned, any other one appended. */
export function togglePinned(pinned: readonly string[], id: string): string[] {
  return pinned.includes(id) ? pinned.filter((x) => x !== id) : [...pinned, id];
}

/** The service file that a cover change leaves unused, once the page points elsewhere. */
export function freedCoverFile(previous: string | null | undefined, next: string): string | null {
  return previous === next ? null : serviceFileId(previous);
}

/** Templates are offered only for an editable document page without title or content. */
export function offersTemplates(
  page: Pick<Page, 'title' | 'page_type'>,
  editable: boolean,
  content: JSONContent | null,
): boolean {
  return editable && page.page_type !== 'database' && !page.title && isEmptyDocument(content);
}

/**
 * A save reply takes the cache's place, except for the content: once the editor has reported a
 * document it is the newest copy, and a reply holding older content must not roll it back.
 */
export function acceptedPage(reply: Page, localContent: JsonObject | null): Page {
  return { ...reply, content: localContent ?? reply.content };
}

/** What Ctrl+S sends besides the pending changes. */
export function saveNowFields(
  page: Pick<Page, 'title' | 'content'>,
  editorDoc: JsonObject | undefined,
): { title: string; content?: JsonObject } {
  const content = editorDoc ?? page.content;
  return { title: page.title, ...(content ? { content } : {}) };
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** A click beside the editor aims at the nearest point 1 px inside it. */
export function clampIntoEditor(x: number, y: number, rect: Rect): { left: number; top: number } {
  return {
    left: Math.min(Math.max(x, rect.left + 1), rect.right - 1),
    top: Math.min(Math.max(y, rect.top + 1), rect.bottom - 1),
  };
}
