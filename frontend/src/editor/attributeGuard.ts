// Keeps unsound node and mark attributes out of the live document, whatever brought them in: a
// replaced content, a version, the assistant, a command, or a change that arrived through the
// shared document. Only the ranges a transaction touched are read, so typing stays cheap.
import { Extension } from '@tiptap/core';
import type { Mark, Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { AddMarkStep, AttrStep, RemoveMarkStep, type Mapping } from '@tiptap/pm/transform';
import { cleanAttrs, hasAttributeRules } from './attributeRules';

export const attributeGuardKey = new PluginKey('attributeGuard');

type Range = [from: number, to: number];

/** The ranges of the final document that the transaction's steps wrote. */
function touchedRanges(tr: Transaction): Range[] {
  const ranges: Range[] = [];
  const size = tr.doc.content.size;
  tr.steps.forEach((step, i) => {
    const later: Mapping = tr.mapping.slice(i + 1);
    const add = (from: number, to: number) => {
      const a = Math.max(0, Math.min(size, later.map(from, -1)));
      const b = Math.max(a, Math.min(size, later.map(to, 1)));
      ranges.push([a, b]);
    };
    if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) add(step.from, step.to);
    else if (step instanceof AttrStep) add(step.pos, step.pos + 1);
    else step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => add(newStart, newEnd));
  });
  return ranges;
}

interface Fix {
  pos: number;
  node: PmNode;
  attrs: Record<string, unknown> | null;
  marks: Array<{ mark: Mark; attrs: Record<string, unknown> }>;
}

function fixesIn(doc: PmNode, ranges: Range[]): Fix[] {
  const found = new Map<number, Fix>();
  for (const [from, to] of ranges) {
    doc.nodesBetween(from, to, (node, pos) => {
      if (found.has(pos)) return true;
      const attrs = hasAttributeRules(node.type.name) ? cleanAttrs(node.type.name, node.attrs) : null;
      const marks = node.marks.flatMap((mark) => {
        const cleaned = hasAttributeRules(mark.type.name) ? cleanAttrs(mark.type.name, mark.attrs) : null;
        return cleaned ? [{ mark, attrs: cleaned }] : [];
      });
      if (attrs || marks.length > 0) found.set(pos, { pos, node, attrs, marks });
      return true;
    });
  }
  return [...found.values()];
}

export const AttributeGuard = Extension.create({
  name: 'attributeGuard',
  onCreate() {
    // The first content was read without a transaction; clean it once, outside the history.
    const { state, view } = this.editor;
    const fixes = fixesIn(state.doc, [[0, state.doc.content.size]]);
    if (fixes.length > 0) view.dispatch(apply(state.tr, fixes));
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: attributeGuardKey,
        appendTransaction: (transactions, _old, state) => {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const fixes = fixesIn(state.doc, rangesInFinal(transactions));
          return fixes.length > 0 ? apply(state.tr, fixes) : null;
        },
      }),
    ];
  },
});

/** The touched ranges of all transactions, as positions of the last one's document. */
function rangesInFinal(transactions: readonly Transaction[]): Range[] {
  const out: Range[] = [];
  transactions.forEach((tr, i) => {
    if (!tr.docChanged) return;
    const rest = transactions.slice(i + 1);
    for (const [from, to] of touchedRanges(tr)) {
      const a = rest.reduce((p, t) => t.mapping.map(p, -1), from);
      const b = rest.reduce((p, t) => t.mapping.map(p, 1), to);
      out.push([a, Math.max(a, b)]);
    }
  });
  return out;
}

function apply(tr: Transaction, fixes: Fix[]): Transaction {
  for (const fix of fixes) {
    if (fix.attrs) tr.setNodeMarkup(fix.pos, undefined, fix.attrs, fix.node.marks);
    for (const { mark, attrs } of fix.marks) {
      const from = fix.pos;
      const to = fix.pos + fix.node.nodeSize;
      if (fix.node.isInline) {
        tr.removeMark(from, to, mark);
        tr.addMark(from, to, mark.type.create(attrs));
      } else {
        tr.removeNodeMark(from, mark);
        tr.addNodeMark(from, mark.type.create(attrs));
      }
    }
  }
  return tr.setMeta('addToHistory', false).setMeta(attributeGuardKey, true);
}
