// What the editor does with changes typed during live collaboration before the session settles
// (first sync, or the seed wait), and what it does when it settles. A change typed before then is
// reported at once, unless the stored content may still be seeded under it; at settling the seed
// goes in, typing held back is put after it, and a shared copy that holds something the stored
// content lacks is reported once.
import type { JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { hasStoredContent, isEmptyDocument, sameJson } from './documentRules';
import { keepUnknown } from './nodes/keptContent';
import { savedJson } from './nodes/savedJson';

/** Stored content that seeding would put into an empty shared document. */
export function seedable(stored: unknown): stored is JSONContent {
  return hasStoredContent(stored) && !isEmptyDocument(stored);
}

/**
 * A change typed here before settling is held back while the shared document holds nothing but
 * this session's own typing and there is stored content to seed: reporting it would save the
 * typing in place of the stored content.
 */
export function holdEarlyChange(stored: unknown, onlyOwnChanges: boolean): boolean {
  return seedable(stored) && onlyOwnChanges;
}

export interface SettleInput {
  /** The stored content as the host gives it now. */
  stored: unknown;
  /** The editor's document now. */
  shared: JSONContent;
  /** The shared document holds only changes made in this session (no local copy, service or seed). */
  onlyOwnChanges: boolean;
  /** Changes were typed here and held back. */
  held: boolean;
  /** An earlier report already found nothing to seed. */
  decided: boolean;
}

export interface SettlePlan {
  /** into-empty: the seed alone; under-typing: the seed, then the held typing after it. */
  seed: 'none' | 'into-empty' | 'under-typing';
  /** Report the document (once) after the seed step. */
  report: boolean;
}

export function planSettle(input: SettleInput, sameAsStored: (doc: JSONContent) => boolean): SettlePlan {
  const { stored, shared, onlyOwnChanges, held, decided } = input;
  if (!decided && seedable(stored)) {
    if (isEmptyDocument(shared)) return { seed: 'into-empty', report: false };
    if (held && onlyOwnChanges) return { seed: 'under-typing', report: true };
  }
  return { seed: 'none', report: held || (!isEmptyDocument(shared) && !sameAsStored(shared)) };
}

/**
 * The document (as documentJson writes it) against the stored content, with the stored content's
 * absent attributes at their defaults.
 */
export function sameAsStoredContent(schema: Schema, doc: JSONContent, stored: unknown): boolean {
  if (!hasStoredContent(stored)) return isEmptyDocument(doc);
  try {
    return sameJson(doc, savedJson(schema.nodeFromJSON(keepUnknown(stored, schema))));
  } catch {
    return false;
  }
}
