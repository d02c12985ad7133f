// A node as the stored content holds it: the same JSON as the node's own, with the originals of
// kept unknown content in place of their stand-ins, the unset attributes of named stand-ins (never
// part of the original) left out, and the marks that inline nodes carry for the shared document
// only as marks.
import type { JSONContent } from '@tiptap/core';
import type { Mark, Node as PmNode } from '@tiptap/pm/model';
import { KEPT_BLOCK, KEPT_INLINE, KEPT_MARK } from './keptContent';
import { CARRIED_MARKS } from './inlineMarks';

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

type Spec = { standIn?: boolean; keptAttrs?: string[] };

/** Whether a node or mark type is a named stand-in of a type this editor does not know. */
export const isStandIn = (type: { spec: object }) => (type.spec as Spec).standIn === true;

/** The attributes as stored: of a stand-in, or declared only to keep another writer's, those that are set. */
function attrsOf(attrs: Json, spec: Spec): Json | undefined {
  const keys = Object.keys(attrs);
  if (keys.length === 0) return undefined;
  const kept = spec.keptAttrs;
  if (!spec.standIn && !kept && !(CARRIED_MARKS in attrs)) return attrs;
  const unset = (key: string) => attrs[key] === null || attrs[key] === undefined;
  const out: Json = {};
  for (const key of keys) {
    if (key === CARRIED_MARKS || ((spec.standIn || kept?.includes(key)) && unset(key))) continue;
    out[key] = attrs[key];
  }
  return Object.keys(out).length ? out : undefined;
}

function markJson(mark: Mark): JSONContent['marks'] extends (infer M)[] | undefined ? M : never {
  if (mark.type.name === KEPT_MARK && isObject(mark.attrs.original)) return mark.attrs.original as never;
  const spec = mark.type.spec as Spec;
  if (!spec.standIn && !spec.keptAttrs) return mark.toJSON() as never;
  const attrs = attrsOf(mark.attrs as Json, spec);
  return (attrs ? { type: mark.type.name, attrs } : { type: mark.type.name }) as never;
}

export function savedJson(node: PmNode): JSONContent {
  const name = node.type.name;
  if ((name === KEPT_BLOCK || name === KEPT_INLINE) && isObject(node.attrs.original))
    return node.attrs.original as JSONContent;
  const out: JSONContent = { type: name };
  const attrs = attrsOf(node.attrs as Json, node.type.spec as Spec);
  if (attrs) out.attrs = attrs;
  if (node.content.size) {
    const content: JSONContent[] = [];
    node.forEach((child) => content.push(savedJson(child)));
    out.content = content;
  }
  if (node.marks.length) out.marks = node.marks.map(markJson);
  if (node.isText) out.text = node.text;
  return out;
}
