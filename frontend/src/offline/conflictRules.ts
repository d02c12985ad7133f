// Which offline change wins at replay when another device changed the same thing meanwhile. An
// offline change carries the value it started from and when it was made (its `base`); the service
// tells the value now and when its record was last changed. A value that differs from the one the
// change started from was changed elsewhere; that change wins when the record was changed after
// the offline change was made. A change without a base (queued by an older build) is sent as is.
import { canonicalJson, sameJson } from '../editor/documentRules';
import type { JsonObject } from '../api/types';

/** What an offline change started from, carried in its queue entry. */
export interface ChangeBase {
  /** When the change was made on this device (ISO 8601). */
  made_at: string;
  /** A page's title before the change. */
  title?: string;
  /** contentHash of a page's content before the change. */
  content_hash?: string;
  /** A row's values of the changed cells before the change (absent cells as null). */
  cells?: JsonObject;
  /** The row's `updated_at` as this device last had it (for deletes). */
  updated_at?: string;
}

export const BASE_KEY = 'base';

/** The base of a queue payload, when it carries a sound one. */
export function baseOf(payload: JsonObject): ChangeBase | null {
  const base = payload[BASE_KEY];
  if (typeof base !== 'object' || base === null || Array.isArray(base)) return null;
  const made = (base as JsonObject).made_at;
  if (typeof made !== 'string' || Number.isNaN(Date.parse(made))) return null;
  return base as unknown as ChangeBase;
}

/** The payload without its base: what the service gets. */
export function withoutBase(payload: JsonObject): JsonObject {
  const { [BASE_KEY]: _base, ...rest } = payload;
  return rest;
}

/**
 * A page without content: the service gives it as null (or leaves the member out), the local
 * store reads it back as `{}`. All are one value here, or a page that never had content would look
 * changed elsewhere to every offline edit of it.
 */
function withoutContent(content: unknown): boolean {
  if (content === undefined || content === null) return true;
  return typeof content === 'object' && !Array.isArray(content) && Object.keys(content).length === 0;
}

/** FNV-1a of the content's canonical JSON, as hex: small enough to carry in every entry. */
export function contentHash(content: unknown): string {
  const text = canonicalJson(withoutContent(content) ? null : content);
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return `${text.length.toString(16)}-${h.toString(16)}`;
}

/** The service's record was changed after the offline change was made. */
export function changedLater(serviceUpdatedAt: string | undefined, madeAt: string): boolean {
  const service = Date.parse(serviceUpdatedAt ?? '');
  return !Number.isNaN(service) && service > Date.parse(madeAt);
}

/** The offline value loses: it was changed elsewhere, and later. */
export function losesTo(current: unknown, startedFrom: unknown, serviceUpdatedAt: string | undefined, madeAt: string) {
  return !sameJson(current ?? null, startedFrom ?? null) && changedLater(serviceUpdatedAt, madeAt);
}

export interface PagePlan {
  /** The fields to send (without base); null when nothing is left to send. */
  send: JsonObject | null;
  /** The title lost to a later rename elsewhere. */
  titleLost: boolean;
  /** The content changed on the service since this change started: merge before writing. */
  mergeContent: boolean;
}

/** An offline page change against the service's page as it is now. */
export function planPageChange(
  service: { title?: string; content?: unknown; updated_at?: string },
  payload: JsonObject,
  base: ChangeBase,
): PagePlan {
  const send = withoutBase(payload);
  let titleLost = false;
  if (
    'title' in send &&
    base.title !== undefined &&
    losesTo(service.title, base.title, service.updated_at, base.made_at)
  ) {
    delete send.title;
    titleLost = true;
  }
  const mergeContent =
    'content' in send && base.content_hash !== undefined && contentHash(service.content) !== base.content_hash;
  return { send: Object.keys(send).length > 0 ? send : null, titleLost, mergeContent };
}

export interface RowPlan {
  /** The cells to send; empty when every one lost. */
  cells: JsonObject;
  lost: string[];
}

/** An offline cell change against the service's row; a row the service no longer has gets all. */
export function planRowChange(
  service: { cells: JsonObject; updated_at: string } | undefined,
  cells: JsonObject,
  base: ChangeBase,
): RowPlan {
  if (!service || !base.cells) return { cells, lost: [] };
  const out: JsonObject = {};
  const lost: string[] = [];
  for (const [key, value] of Object.entries(cells)) {
    const startedFrom: unknown = Object.prototype.hasOwnProperty.call(base.cells, key) ? base.cells[key] : undefined;
    if (startedFrom !== undefined && losesTo(service.cells[key], startedFrom, service.updated_at, base.made_at)) {
      lost.push(key);
    } else {
      out[key] = value;
    }
  }
  return { cells: out, lost };
}

/** An offline row delete: kept when the row was edited elsewhere after this device last saw it. */
export function keepsDeletedRow(service: { updated_at: string } | undefined, base: ChangeBase): boolean {
  if (!service) return false;
  const editedSince = base.updated_at === undefined || service.updated_at !== base.updated_at;
  return editedSince && changedLater(service.updated_at, base.made_at);
}

/**
 * A page's blocks joined with the blocks of an offline copy that the page lacks, each after the
 * block it followed offline: the merge of two documents when no shared copy can be read. Nothing
 * of either is dropped.
 */
export function unionBlocks(service: unknown, offline: JsonObject): JsonObject {
  const theirs = blocksOf(service);
  if (theirs.length === 0) return offline;
  const out = [...theirs];
  const keys = out.map((block) => canonicalJson(block));
  let at = 0;
  for (const block of blocksOf(offline)) {
    const key = canonicalJson(block);
    const found = keys.indexOf(key);
    if (found >= 0) {
      at = found + 1;
      continue;
    }
    out.splice(at, 0, block);
    keys.splice(at, 0, key);
    at += 1;
  }
  return { ...offline, content: out };
}

function blocksOf(doc: unknown): unknown[] {
  if (typeof doc !== 'object' || doc === null || Array.isArray(doc)) return [];
  const content = (doc as JsonObject).content;
  return Array.isArray(content) ? content : [];
}
