// Whether a transaction may have added, removed or changed nodes of a kind, read from its steps
// alone, so that plugins watching rare nodes need not walk a long document at every key press.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { AddMarkStep, RemoveMarkStep, ReplaceAroundStep, ReplaceStep } from '@tiptap/pm/transform';

function holds(doc: PmNode, from: number, to: number, matches: (node: PmNode) => boolean): boolean {
  let found = false;
  doc.nodesBetween(from, Math.min(to, doc.content.size), (node) => {
    if (found) return false;
    found = matches(node);
    return !found;
  });
  return found;
}

/**
 * True when a replaced range held or now holds a matching node (or lies inside one), or when a
 * step of another kind than replacing and marking ran (attribute steps, say).
 */
export function mayTouchNodes(tr: Transaction, matches: (node: PmNode) => boolean): boolean {
  return tr.steps.some((step, i) => {
    if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) return false;
    if (!(step instanceof ReplaceStep || step instanceof ReplaceAroundStep)) return true;
    const before = tr.docs[i];
    const after = tr.docs[i + 1] ?? tr.doc;
    let touched = false;
    step.getMap().forEach((oldStart, oldEnd, newStart, newEnd) => {
      touched ||= holds(before, oldStart, oldEnd, matches) || holds(after, newStart, newEnd, matches);
    });
    return touched;
  });
}
