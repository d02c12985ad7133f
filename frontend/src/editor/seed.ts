// Seeding a shared document from the stored content. The seed is built the same way on every
// client: a fixed client id taken from the content, so two clients (or one client offline and
// later online) that seed the same content produce the same Yjs items, which merge into one copy.
import type { JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { prosemirrorJSONToYXmlFragment } from 'y-prosemirror';
import * as Y from 'yjs';
import { COLLAB_FIELD } from './extensions';
import { canonicalJson } from './documentRules';
import { keepUnknown } from './nodes/keptContent';
import { carryMarks } from './nodes/inlineMarks';

/** FNV-1a of the canonical content; never 0 so it cannot clash with an unset id. */
export function seedClientId(content: JSONContent): number {
  const text = canonicalJson(content);
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h === 0 ? 1 : h;
}

export function seedUpdate(schema: Schema, content: JSONContent): Uint8Array {
  const doc = new Y.Doc();
  doc.clientID = seedClientId(content);
  // The shared document keeps no marks of inline nodes other than text, so they go in as attributes too.
  prosemirrorJSONToYXmlFragment(
    schema,
    carryMarks(keepUnknown(content, schema), schema),
    doc.getXmlFragment(COLLAB_FIELD),
  );
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return update;
}

/** Origin of seeding transactions, so listeners can tell them from typing. */
export const SEED_ORIGIN = 'ombry-seed';

/** Applies the seed when the shared document is still empty; true when it did. */
export function seedIfEmpty(doc: Y.Doc, schema: Schema, content: JSONContent): boolean {
  if (doc.getXmlFragment(COLLAB_FIELD).length > 0) return false;
  Y.applyUpdate(doc, seedUpdate(schema, content), SEED_ORIGIN);
  return true;
}

/** True while the shared document holds nothing but changes made through this Y.Doc. */
export function holdsOnlyOwnChanges(doc: Y.Doc): boolean {
  for (const client of doc.store.clients.keys()) if (client !== doc.clientID) return false;
  return true;
}

/**
 * Removes this client's own typing from the fragment and applies the seed, in one transaction, so
 * the seed is the same items as on every other client; the caller puts the typing back after it.
 */
export function seedOverOwnChanges(doc: Y.Doc, schema: Schema, content: JSONContent): void {
  const fragment = doc.getXmlFragment(COLLAB_FIELD);
  doc.transact(() => {
    fragment.delete(0, fragment.length);
    Y.applyUpdate(doc, seedUpdate(schema, content));
  }, SEED_ORIGIN);
}
