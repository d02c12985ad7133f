// Marks on inline nodes other than text (bold on a hard break, a coloured mention) during live
// collaboration. The shared document keeps a node's attributes but not its marks, so each such node
// carries its marks in an attribute as well: marks set here are copied into it, and a node that
// arrives through the shared document gets its marks back from it. The attribute never reaches the
// stored content (see documentJson).
import { Extension, getExtensionField, type JSONContent } from '@tiptap/core';
import type { Mark, Node as PmNode, Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { ySyncPluginKey } from 'y-prosemirror';
import { sameJson } from '../documentRules';

export const CARRIED_MARKS = 'carriedMarks';

type MarkJson = { type: string; attrs?: Record<string, unknown> };
const isMarkJson = (v: unknown): v is MarkJson =>
  typeof v === 'object' && v !== null && typeof (v as MarkJson).type === 'string';
const carriedOf = (node: PmNode): MarkJson[] => {
  const value: unknown = node.attrs[CARRIED_MARKS];
  return Array.isArray(value) ? value.filter(isMarkJson) : [];
};

const fromSharedDocument = (tr: Transaction) =>
  !!(tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)?.isChangeOrigin;

/** The marks a carried list names, of the types this schema has. */
function marksOf(carried: MarkJson[], schema: Schema): Mark[] {
  const marks: Mark[] = [];
  for (const json of carried) {
    const type = schema.marks[json.type];
    if (!type) continue;
    try {
      marks.push(type.create(json.attrs ?? null));
    } catch {
      // Attributes this mark cannot take: the entry stays in the attribute, unshown.
    }
  }
  return marks;
}

function follow(transactions: readonly Transaction[], oldState: EditorState, state: EditorState): Transaction | null {
  if (!transactions.some((tr) => tr.docChanged)) return null;
  const start = oldState.doc.content.findDiffStart(state.doc.content);
  if (start === null) return null;
  const end = oldState.doc.content.findDiffEnd(state.doc.content);
  const to = Math.max(start, end?.b ?? state.doc.content.size);
  const remote = transactions.some(fromSharedDocument);
  const { schema } = state;
  let tr: Transaction | null = null;
  state.doc.nodesBetween(start, Math.min(to + 1, state.doc.content.size), (node, pos) => {
    if (node.isText || !node.isInline || !(CARRIED_MARKS in node.attrs)) return;
    const carried = carriedOf(node);
    if (remote) {
      const marks = marksOf(carried, schema);
      if (
        !sameJson(
          marks.map((m) => m.toJSON()),
          node.marks.map((m) => m.toJSON()),
        )
      )
        (tr ??= state.tr).setNodeMarkup(pos, undefined, node.attrs, marks);
      return;
    }
    // Entries of marks this schema has no type for are kept as they came.
    const kept = carried.filter((m) => !schema.marks[m.type]);
    const next = [...node.marks.map((m) => m.toJSON() as MarkJson), ...kept];
    const value = next.length ? next : null;
    if (!sameJson(value, node.attrs[CARRIED_MARKS] ?? null))
      (tr ??= state.tr).setNodeMarkup(pos, undefined, { ...node.attrs, [CARRIED_MARKS]: value }, node.marks);
  });
  return tr;
}

/** Inline node types other than text, read off the extension list. */
function inlineNodeNames(extensions: readonly { type: string; name: string; options: unknown; storage: unknown }[]) {
  return extensions
    .filter((e) => {
      if (e.type !== 'node' || e.name === 'text') return false;
      const inline = getExtensionField<boolean | (() => boolean)>(e as never, 'inline', {
        name: e.name,
        options: e.options,
        storage: e.storage,
      });
      return typeof inline === 'function' ? inline() : !!inline;
    })
    .map((e) => e.name);
}

export const InlineMarks = Extension.create({
  name: 'inlineMarks',
  addGlobalAttributes() {
    return [
      {
        types: inlineNodeNames(this.extensions),
        attributes: { [CARRIED_MARKS]: { default: null, rendered: false, keepOnSplit: false } },
      },
    ];
  },
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey('inlineMarks'), appendTransaction: follow })];
  },
});

/** Stored content with the marks of inline nodes also in their attribute, for writing straight into a shared document. */
export function carryMarks(json: JSONContent, schema: Schema): JSONContent {
  const type = schema.nodes[json.type ?? ''];
  let out = json;
  if (type && type.isInline && !type.isText && CARRIED_MARKS in (type.spec.attrs ?? {}) && json.marks?.length) {
    out = { ...json, attrs: { ...json.attrs, [CARRIED_MARKS]: json.marks } };
  }
  if (json.content) {
    const content = json.content.map((child) => carryMarks(child, schema));
    if (content.some((c, i) => c !== json.content![i])) out = { ...out, content };
  }
  return out;
}

/** Document JSON read straight from a shared document, with the carried marks back as marks. */
export function uncarryMarks(json: JSONContent): JSONContent {
  let out = json;
  if (json.attrs && CARRIED_MARKS in json.attrs) {
    const { [CARRIED_MARKS]: carried, ...attrs } = json.attrs;
    out = { ...json, attrs };
    if (Object.keys(attrs).length === 0) delete out.attrs;
    if (Array.isArray(carried) && carried.length) out.marks = carried.filter(isMarkJson);
  }
  if (json.content) {
    const content = json.content.map(uncarryMarks);
    if (content.some((c, i) => c !== json.content![i])) out = { ...out, content };
  }
  return out;
}
