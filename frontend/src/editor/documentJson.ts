// The document as JSON for the change report, built on every local change: top-level blocks are
// immutable and a key press replaces only the one it is in, so each block's JSON is kept for as
// long as the block lives and only new blocks are converted. Same value as `doc.toJSON()`, with
// the originals of kept unknown content back in place of their stand-ins.
import type { JSONContent } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { restoreKept } from './nodes/keptContent';

const blockJson = new WeakMap<PmNode, JSONContent>();

export function documentJson(doc: PmNode): JSONContent {
  if (doc.childCount === 0) return doc.toJSON() as JSONContent;
  const content: JSONContent[] = [];
  doc.forEach((block) => {
    let converted = blockJson.get(block);
    if (!converted) {
      converted = restoreKept(block.toJSON() as JSONContent);
      blockJson.set(block, converted);
    }
    content.push(converted);
  });
  const out: JSONContent = { type: doc.type.name };
  if (Object.keys(doc.attrs).length > 0) out.attrs = doc.attrs;
  out.content = content;
  if (doc.marks.length > 0) out.marks = doc.marks.map((mark) => mark.toJSON() as { type: string });
  return out;
}
