// The document as JSON for the change report, made on every local change but read only when a save
// goes out (the autosave waits for a pause in the typing), so the blocks are converted on the first
// read of `content`, not per key: until then the report holds the document it was made from, which
// is immutable. Top-level blocks are immutable too and a key press replaces only the one it is in,
// so each block's JSON is kept for as long as the block lives and only new blocks are converted.
// Same value as `doc.toJSON()`, through JSON.stringify, spreading and structured cloning alike, with
// the originals of kept unknown content back in place of their stand-ins.
import type { JSONContent } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { savedJson } from './nodes/savedJson';

const blockJson = new WeakMap<PmNode, JSONContent>();

function blocksJson(doc: PmNode): JSONContent[] {
  const content: JSONContent[] = [];
  doc.forEach((block) => {
    let converted = blockJson.get(block);
    if (!converted) {
      converted = savedJson(block);
      blockJson.set(block, converted);
    }
    content.push(converted);
  });
  return content;
}

export function documentJson(doc: PmNode): JSONContent {
  if (doc.childCount === 0) return doc.toJSON() as JSONContent;
  const out: JSONContent = { type: doc.type.name };
  if (Object.keys(doc.attrs).length > 0) out.attrs = doc.attrs;
  let content: JSONContent[] | undefined;
  Object.defineProperty(out, 'content', {
    enumerable: true,
    configurable: true,
    get: () => (content ??= blocksJson(doc)),
    set: (value: JSONContent[]) => (content = value),
  });
  if (doc.marks.length > 0) out.marks = doc.marks.map((mark) => mark.toJSON() as { type: string });
  return out;
}
