// Content this editor does not know (written by a newer client, another tool or the REST API):
// on the way in, each unknown node becomes a stand-in node and each unknown mark a stand-in mark,
// both carrying the original JSON; on the way out (savedJson) the originals come back in their
// place. So a page is shown with everything this editor can show and is never saved with less than
// it held. During live collaboration the names get stand-in types of their own (standIns).
import { Mark, Node } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import i18n from 'i18next';

export const KEPT_BLOCK = 'keptBlock';
export const KEPT_INLINE = 'keptInline';
export const KEPT_MARK = 'keptMark';

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The type name of kept content, which is all that is known of it. */
const keptLabel = (original: unknown) =>
  isObject(original) && typeof original.type === 'string' ? original.type : 'unknown';
const keptText = (original: unknown) => i18n.t('editor:kept.content', { type: keptLabel(original) });

const originalAttr = { original: { default: null, rendered: false } };

/** A stand-in node: an atom drawn as a neutral note that names the kept type. */
const keptNode = (name: string, inline: boolean) =>
  Node.create({
    name,
    group: inline ? 'inline' : 'block',
    inline,
    atom: true,
    selectable: true,
    draggable: !inline,
    addAttributes: () => originalAttr,
    parseHTML: () => [],
    renderHTML({ node }) {
      const kind = inline ? 'inline' : 'block';
      return [
        inline ? 'span' : 'div',
        {
          [`data-kept-${kind}`]: keptLabel(node.attrs.original),
          class: `kept-content kept-content--${kind}`,
          contenteditable: 'false',
        },
        keptText(node.attrs.original),
      ];
    },
  });

export const KeptBlock = keptNode(KEPT_BLOCK, false);
export const KeptInline = keptNode(KEPT_INLINE, true);

export const KeptMark = Mark.create({
  name: KEPT_MARK,
  // Several unknown marks may lie on one text, and none of them is typed on beyond its end.
  excludes: '',
  inclusive: false,
  addAttributes: () => originalAttr,
  parseHTML: () => [],
  renderHTML({ mark }) {
    return ['span', { 'data-kept-mark': keptLabel(mark.attrs.original) }, 0];
  },
});

function keepMarks(marks: unknown, schema: Schema): unknown {
  if (!Array.isArray(marks)) return marks;
  return marks.map((mark) =>
    isObject(mark) && typeof mark.type === 'string' && !schema.marks[mark.type]
      ? { type: KEPT_MARK, attrs: { original: mark } }
      : mark,
  );
}

function keepNode(node: unknown, schema: Schema, inTextblock: boolean): unknown {
  if (!isObject(node)) return node;
  const type = typeof node.type === 'string' ? schema.nodes[node.type] : undefined;
  if (!type) return { type: inTextblock ? KEPT_INLINE : KEPT_BLOCK, attrs: { original: node } };
  const out: Json = { ...node };
  if ('marks' in node) out.marks = keepMarks(node.marks, schema);
  if (Array.isArray(node.content)) out.content = node.content.map((child) => keepNode(child, schema, type.isTextblock));
  return out;
}

/**
 * Stored content as this editor's schema (and the shared document) can hold it; the same object
 * when there is nothing to keep.
 */
export function keepUnknown<T>(content: T, schema: Schema): T {
  if (!isObject(content) || !needsKeeping(content, schema)) return content;
  return keepNode(content, schema, false) as T;
}

function needsKeeping(node: unknown, schema: Schema): boolean {
  if (!isObject(node)) return false;
  if (typeof node.type === 'string' && !schema.nodes[node.type]) return true;
  if (
    Array.isArray(node.marks) &&
    node.marks.some((m) => isObject(m) && typeof m.type === 'string' && !schema.marks[m.type])
  )
    return true;
  return Array.isArray(node.content) && node.content.some((child) => needsKeeping(child, schema));
}
