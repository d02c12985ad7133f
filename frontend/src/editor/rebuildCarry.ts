// What a page's editor hands to the instance that replaces it when it is rebuilt with types for
// newly arrived names: its selection, whether it had the focus, and the keys typed meanwhile. From
// the moment such names arrive the old instance refuses changes (see standIns), and between the
// two instances the focus is nowhere, so the keys of that moment are held and typed again into the
// new instance. The selection travels as positions in the shared document when the editor is bound
// to one (the two instances may draw its content with nodes of different sizes), else as positions
// of the document, held inside the new one.
import type { Editor } from '@tiptap/core';
import { NodeSelection, TextSelection, type Selection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import {
  absolutePositionToRelativePosition,
  relativePositionToAbsolutePosition,
  ySyncPluginKey,
  type ProsemirrorBinding,
} from 'y-prosemirror';

export type CarriedSelection =
  | { in: 'shared'; node: boolean; anchor: unknown; head: unknown }
  | { in: 'document'; node: boolean; anchor: number; head: number };

export interface HeldKey {
  key: string;
  shiftKey: boolean;
}

type Binding = Pick<ProsemirrorBinding, 'doc' | 'type' | 'mapping'>;

function bindingOf(editor: Editor): Binding | null {
  const state = ySyncPluginKey.getState(editor.state) as { binding?: Binding | null } | undefined;
  return state?.binding?.mapping ? state.binding : null;
}

export function carrySelection(editor: Editor): CarriedSelection {
  const { selection } = editor.state;
  const node = selection instanceof NodeSelection;
  const binding = bindingOf(editor);
  if (!binding) return { in: 'document', node, anchor: selection.anchor, head: selection.head };
  const relative = (pos: number) => absolutePositionToRelativePosition(pos, binding.type, binding.mapping) as unknown;
  return { in: 'shared', node, anchor: relative(selection.anchor), head: relative(selection.head) };
}

/** Puts the carried selection into `editor`; false when it names nothing there any more. */
export function restoreSelection(editor: Editor, carried: CarriedSelection): boolean {
  let anchor: number | null = null;
  let head: number | null = null;
  if (carried.in === 'document') {
    ({ anchor, head } = carried);
  } else {
    const binding = bindingOf(editor);
    if (!binding) return false;
    const absolute = (pos: unknown) =>
      relativePositionToAbsolutePosition(binding.doc, binding.type, pos, binding.mapping);
    anchor = absolute(carried.anchor);
    head = absolute(carried.head);
  }
  if (anchor === null || head === null) return false;
  const { doc } = editor.state;
  const within = (pos: number) => Math.max(0, Math.min(pos, doc.content.size));
  let selection: Selection | null = null;
  if (carried.node && anchor === Math.min(anchor, head) && doc.nodeAt(within(anchor))) {
    try {
      selection = NodeSelection.create(doc, within(anchor));
    } catch {
      selection = null;
    }
  }
  selection ??= TextSelection.between(doc.resolve(within(anchor)), doc.resolve(within(head)));
  editor.view.dispatch(editor.state.tr.setSelection(selection));
  return true;
}

// The keys that change the text; shortcuts, arrows and the rest go on as they would.
const held = (e: KeyboardEvent) =>
  !e.ctrlKey &&
  !e.metaKey &&
  !e.altKey &&
  !e.isComposing &&
  ([...e.key].length === 1 || e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Delete');

/**
 * Holds the text keys typed into `editorDom` (or, once it is gone, to the page with the focus
 * nowhere) until `stop`, which returns them in order.
 */
export function holdKeys(editorDom: HTMLElement): { stop(): HeldKey[] } {
  const keys: HeldKey[] = [];
  const onKey = (e: KeyboardEvent) => {
    const target = e.target as Node | null;
    const toEditor = !target || target === document.body || target === document || editorDom.contains(target);
    if (!toEditor || !held(e)) return;
    e.preventDefault();
    e.stopPropagation();
    keys.push({ key: e.key, shiftKey: e.shiftKey });
  };
  window.addEventListener('keydown', onKey, true);
  let stopped = false;
  return {
    stop() {
      if (!stopped) window.removeEventListener('keydown', onKey, true);
      stopped = true;
      return keys;
    },
  };
}

/** Types the held keys into `editor` at its selection, as the editor would have taken them. */
export function replayKeys(editor: Editor, keys: readonly HeldKey[]): void {
  const view: EditorView = editor.view;
  if (!editor.isEditable) return;
  for (const { key, shiftKey } of keys) {
    if (editor.isDestroyed) return;
    if ([...key].length === 1) {
      const { from, to } = view.state.selection;
      const insert = () => view.state.tr.insertText(key, from, to);
      // Input rules (a list from "- ", a heading from "# ") see the key as they would have.
      const taken = view.someProp('handleTextInput', (f) => f(view, from, to, key, insert));
      if (!taken) view.dispatch(insert());
    } else {
      const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
      if (!view.someProp('handleKeyDown', (f) => f(view, event))) deleteAsTheEngine(view, key);
    }
  }
}

/** Backspace or Delete inside a text, which the engine carries out itself rather than a keymap. */
function deleteAsTheEngine(view: EditorView, key: string): void {
  const { state } = view;
  const { empty, from, $from } = state.selection;
  if (!empty) {
    view.dispatch(state.tr.deleteSelection());
    return;
  }
  const back = key === 'Backspace';
  if (back ? $from.parentOffset === 0 : $from.parentOffset === $from.parent.content.size) return;
  // One character, both halves of a surrogate pair included.
  const near = back
    ? state.doc.textBetween(Math.max($from.start(), from - 2), from)
    : state.doc.textBetween(from, Math.min($from.end(), from + 2));
  const width = near ? ([...near].at(back ? -1 : 0)?.length ?? 1) : 1;
  view.dispatch(back ? state.tr.delete(from - width, from) : state.tr.delete(from, from + width));
}
