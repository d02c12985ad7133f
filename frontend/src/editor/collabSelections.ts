// The shared document's bookkeeping of the selection, done only where it is used. The binding and
// its undo plugin turn the selection into positions of the shared document (a walk over every
// block before the caret) several times per key press: when the binding's own change begins, when
// it ends, and on every editor transaction for the undo history. Only a change from elsewhere (to
// put the caret back) and a new undo step (to restore the caret on undo) read them, so the binding's
// own changes skip them and the undo plugin reads the selection only when a new step can begin.
// The binding's own change begins in its plugin view's update, which opens the shared document's
// transaction before it calls the binding, so that whole update counts as the binding's own.
import type { Plugin, EditorState, Transaction } from '@tiptap/pm/state';
import type { Node as PmNode } from '@tiptap/pm/model';
import { getRelativeSelection, ySyncPluginKey, yUndoPluginKey, type ProsemirrorBinding } from 'y-prosemirror';
import type * as Y from 'yjs';
import { syncChangedBlock } from './changedBlockSync';

type RelativeSelection = ReturnType<typeof getRelativeSelection>;

interface UndoState {
  undoManager: Y.UndoManager;
  prevSel: RelativeSelection | null;
  hasUndoOps: boolean;
  hasRedoOps: boolean;
}

// Fields of the library's objects that these changes rely on.
interface Binding {
  doc: Y.Doc;
  type: Y.XmlFragment;
  beforeAllTransactions: () => void;
  _prosemirrorChanged: (doc: PmNode) => void;
}
interface UndoTiming {
  lastChange: number;
  captureTimeout: number;
  undoStack: unknown[];
}

/** Runs `run` as the binding's own change: the shared document's transactions begun within it read no selection. */
export type OwnChange = <T>(run: () => T) => T;

const ownChanges = new WeakMap<object, OwnChange>();

/** The binding's own changes no longer read the selection at their start and end. */
export function spareBindingSelections(binding: ProsemirrorBinding): OwnChange {
  const b = binding as unknown as Binding;
  const known = ownChanges.get(b);
  if (known) return known;
  let ownChange = 0;
  const asOwnChange: OwnChange = (run) => {
    ++ownChange;
    try {
      return run();
    } finally {
      --ownChange;
    }
  };
  ownChanges.set(b, asOwnChange);
  b._prosemirrorChanged = (doc) =>
    asOwnChange(() => b.doc.transact(() => syncChangedBlock(binding, doc), ySyncPluginKey));
  const before = b.beforeAllTransactions;
  const onlyForOthers = () => {
    if (ownChange === 0) before();
  };
  // The binding registers (and later removes) this listener by the field, so both go through it.
  b.doc.off('beforeAllTransactions', before);
  b.beforeAllTransactions = onlyForOthers;
  b.doc.on('beforeAllTransactions', onlyForOthers);
  return asOwnChange;
}

/**
 * Whether the next change joins the undo step being captured (the undo manager's own rule), so
 * the selection before it will not be stored.
 */
export function joinsCurrentStep(undo: UndoTiming, now: number): boolean {
  return undo.lastChange > 0 && now - undo.lastChange < undo.captureTimeout && undo.undoStack.length > 0;
}

/** The undo plugin's state, reading the selection before a transaction only when it may be stored. */
function undoApply(_tr: Transaction, value: UndoState, oldState: EditorState, state: EditorState): UndoState {
  const binding = ySyncPluginKey.getState(state)?.binding as ProsemirrorBinding | undefined;
  const undoManager = value.undoManager;
  const hasUndoOps = undoManager.undoStack.length > 0;
  const hasRedoOps = undoManager.redoStack.length > 0;
  if (!binding) {
    if (hasUndoOps === value.hasUndoOps && hasRedoOps === value.hasRedoOps) return value;
    return { ...value, hasUndoOps, hasRedoOps };
  }
  if (!joinsCurrentStep(undoManager as unknown as UndoTiming, Date.now())) {
    return { undoManager, prevSel: getRelativeSelection(binding, oldState), hasUndoOps, hasRedoOps };
  }
  // Read on demand should the step end after all (the capture time ran out in between).
  let prevSel: RelativeSelection | undefined;
  return {
    undoManager,
    get prevSel() {
      return (prevSel ??= getRelativeSelection(binding, oldState));
    },
    hasUndoOps,
    hasRedoOps,
  };
}

/** Applies both to the collaboration extension's plugins, before the editor's state is built from them. */
export function spareCollabSelections(plugins: Plugin[]): Plugin[] {
  for (const plugin of plugins) {
    const spec = plugin.spec;
    if (spec.key === yUndoPluginKey && spec.state) {
      spec.state = { ...spec.state, apply: undoApply as typeof spec.state.apply };
    } else if (spec.key === ySyncPluginKey && spec.view) {
      const view = spec.view;
      spec.view = (editorView) => {
        const pluginView = view(editorView);
        const binding = ySyncPluginKey.getState(editorView.state)?.binding as ProsemirrorBinding | undefined;
        if (!binding) return pluginView;
        const asOwnChange = spareBindingSelections(binding);
        const update = pluginView.update;
        if (update) pluginView.update = (...args) => asOwnChange(() => update.apply(pluginView, args));
        return pluginView;
      };
    }
  }
  return plugins;
}
