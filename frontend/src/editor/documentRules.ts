// Rules about document JSON that do not need an editor.
import type { JSONContent } from '@tiptap/core';

/** No blocks, or one paragraph without content. */
export function isEmptyDocument(doc: JSONContent | null | undefined): boolean {
  if (!doc) return true;
  const blocks = doc.content ?? [];
  if (blocks.length === 0) return true;
  return blocks.length === 1 && blocks[0].type === 'paragraph' && (blocks[0].content?.length ?? 0) === 0;
}

/** An object with at least one key. */
export function hasStoredContent(content: unknown): content is JSONContent {
  return typeof content === 'object' && content !== null && !Array.isArray(content) && Object.keys(content).length > 0;
}

/** Structural equality: key order does not matter (the local cache writes keys sorted). */
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((v, i) => sameJson(v, b[i]));
  }
  const ao = a as Record<string, unknown>;
  const bo = b as Record<string, unknown>;
  const ak = Object.keys(ao);
  if (ak.length !== Object.keys(bo).length) return false;
  return ak.every((k) => Object.prototype.hasOwnProperty.call(bo, k) && sameJson(ao[k], bo[k]));
}

/** Canonical JSON text: keys sorted at every depth. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (typeof value === 'object' && value !== null) {
    const o = value as Record<string, unknown>;
    return `{${Object.keys(o)
      .sort()
      .filter((k) => o[k] !== undefined)
      .map((k) => `${JSON.stringify(k)}:${canonicalJson(o[k])}`)
      .join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}
