// The editor's change reaches the shared document through the one top-level block it replaced.
// The binding's own update compares the whole document with the shared one on every change: it
// lists every top-level block on both sides and looks each one up, from both ends, until it finds
// the blocks that differ. A key press replaces one block and leaves every other block the same
// object, so when the shared document stands as the binding last left it, the changed block is
// found by identity and only it is compared, with the binding's own update. Anything else (blocks
// added, removed or retyped, several blocks changed, a change from elsewhere in between) takes the
// binding's whole-document update, as before, and the list of the shared blocks is read again
// after it (the shared document indexes its blocks by walking them, so each lookup would be a walk).
import type { Node as PmNode } from '@tiptap/pm/model';
import { updateYFragment, type ProsemirrorBinding } from 'y-prosemirror';
import * as Y from 'yjs';

// Fields of the library's binding that this relies on: what each shared type stands for in the
// editor. The binding sets the fragment's entry to the document it wrote, and drops it when a
// change from elsewhere (or a full redraw) rebuilds the editor's document.
interface Binding {
  doc: Y.Doc;
  type: Y.XmlFragment;
  mapping: Map<object, PmNode | PmNode[]>;
}

/** The document the binding last wrote, and the shared document's top-level blocks as they stood then. */
interface Written {
  doc: PmNode;
  blocks: unknown[];
}

const written = new WeakMap<Binding, Written>();

/** Attributes written as they stand: with an object among them, the whole update's deep compare decides. */
const plainAttrs = (node: PmNode, shared: Y.XmlElement): boolean =>
  Object.entries(node.attrs).every(
    ([key, value]) => value === null || typeof value !== 'object' || shared.getAttribute(key) === value,
  );

/** The index of the one top-level block `next` replaced in `prev`: -1 for none, null for anything else. */
export function replacedBlock(prev: PmNode, next: PmNode): number | null {
  if (prev.childCount !== next.childCount) return null;
  let changed = -1;
  for (let i = 0; i < next.childCount; ++i) {
    if (prev.child(i) === next.child(i)) continue;
    if (changed !== -1) return null;
    changed = i;
  }
  return changed;
}

/**
 * The index of the one block of `doc` that differs from the shared document as the binding last
 * wrote it (-1: none differs); null when the whole-document update has to decide.
 */
function blockToUpdate(b: Binding, last: Written | undefined, doc: PmNode): number | null {
  // Still the document last written here: nothing from elsewhere has changed the shared blocks since.
  if (!last || b.mapping.get(b.type) !== last.doc) return null;
  if (b.type.length !== doc.childCount || last.blocks.length !== doc.childCount) return null;
  const index = replacedBlock(last.doc, doc);
  if (index === null || index === -1) return index;
  const shared = last.blocks[index];
  const block = doc.child(index);
  const same =
    shared instanceof Y.XmlElement &&
    !shared._item?.deleted &&
    b.mapping.get(shared) === last.doc.child(index) &&
    shared.nodeName === block.type.name &&
    plainAttrs(block, shared);
  return same ? index : null;
}

/**
 * Brings the shared document up to `doc`, as the binding's own update does; called within the
 * binding's transaction. Returns whether it took the one-block way.
 */
export function syncChangedBlock(binding: ProsemirrorBinding, doc: PmNode): boolean {
  const b = binding as unknown as Binding;
  const last = written.get(b);
  const index = blockToUpdate(b, last, doc);
  if (index === null || !last) {
    updateYFragment(b.doc, b.type, doc, binding);
    written.set(b, { doc, blocks: b.type.toArray() });
    return false;
  }
  b.mapping.set(b.type, doc);
  last.doc = doc;
  if (index >= 0) updateYFragment(b.doc, last.blocks[index] as Y.XmlElement, doc.child(index), binding);
  return true;
}
