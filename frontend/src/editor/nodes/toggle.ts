// Toggle: a summary line over blocks that can be folded away. Whether a toggle is folded is this
// editor's own view state: not saved, not shared, and every toggle opens expanded.
import { Node } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { WINDOW_EVENTS } from '../../app/windowEvents';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    toggle: {
      setToggle: () => ReturnType;
    };
  }
}

export const toggleCollapseKey = new PluginKey<CollapseState>('toggleCollapse');
export const toggleCollabAwarenessKey = new PluginKey('toggleCollabAwareness');

interface CollapseState {
  collapsed: readonly number[];
  decorations: DecorationSet;
}

const isToggleAt = (state: Pick<EditorState, 'doc'>, pos: number) => state.doc.nodeAt(pos)?.type.name === 'toggle';

function collapseDecorations(doc: EditorState['doc'], collapsed: readonly number[]): DecorationSet {
  return DecorationSet.create(
    doc,
    collapsed.map((pos) => Decoration.node(pos, pos + (doc.nodeAt(pos)?.nodeSize ?? 0), { 'data-collapsed': '' })),
  );
}

/** The collapsed toggles' positions in this editor. */
export function collapsedToggles(state: EditorState): readonly number[] {
  return toggleCollapseKey.getState(state)?.collapsed ?? [];
}

function toggleAtDom(view: EditorView, details: Element): number | null {
  let found: number | null = null;
  view.state.doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (node.type.name === 'toggle' && view.nodeDOM(pos) === details) found = pos;
    return true;
  });
  return found;
}

const collapsePlugin = new Plugin<CollapseState>({
  key: toggleCollapseKey,
  state: {
    init: (_config, state) => ({ collapsed: [], decorations: DecorationSet.create(state.doc, []) }),
    apply(tr, value, _old, state) {
      const flip = tr.getMeta(toggleCollapseKey) as number | undefined;
      if (!tr.docChanged && flip === undefined) return value;
      let collapsed = tr.docChanged
        ? value.collapsed.flatMap((pos) => {
            const mapped = tr.mapping.mapResult(pos, 1);
            return mapped.deleted ? [] : [mapped.pos];
          })
        : [...value.collapsed];
      if (flip !== undefined)
        collapsed = collapsed.includes(flip) ? collapsed.filter((p) => p !== flip) : [...collapsed, flip];
      collapsed = [...new Set(collapsed)].filter((pos) => isToggleAt(state, pos));
      return { collapsed, decorations: collapseDecorations(state.doc, collapsed) };
    },
  },
  props: {
    decorations: (state) => toggleCollapseKey.getState(state)?.decorations ?? null,
    handleDOMEvents: {
      click(view, event) {
        const target = event.target instanceof Element ? event.target : null;
        const summary = target?.closest('.toggle-summary');
        const details = summary?.closest('details[data-toggle]');
        if (!summary || !details || !view.dom.contains(details)) return false;
        // The editor decides what is open, not the browser.
        event.preventDefault();
        event.stopPropagation();
        const pos = toggleAtDom(view, details);
        if (pos !== null) view.dispatch(view.state.tr.setMeta(toggleCollapseKey, pos));
        return true;
      },
    },
  },
});

const collabAwarenessPlugin = new Plugin({
  key: toggleCollabAwarenessKey,
  view(view) {
    // Only a folded toggle shows who is inside it.
    const redraw = () => {
      if (collapsedToggles(view.state).length > 0) view.dispatch(view.state.tr);
    };
    window.addEventListener(WINDOW_EVENTS.collabAwarenessChange, redraw);
    return { destroy: () => window.removeEventListener(WINDOW_EVENTS.collabAwarenessChange, redraw) };
  },
  props: {
    decorations(state) {
      const collapsed = collapsedToggles(state);
      const cursors = window.__collabAwarenessPositions ?? [];
      if (collapsed.length === 0 || cursors.length === 0) return null;
      const decorations = collapsed.flatMap((pos) => {
        const node = state.doc.nodeAt(pos);
        if (!node) return [];
        const end = pos + node.nodeSize;
        const inside = cursors.filter((c) => [c.anchor, c.head].some((at) => at > pos && at < end));
        if (inside.length === 0) return [];
        return [
          Decoration.node(pos, end, {
            'data-collab-inside': inside.map((c) => c.name).join(', '),
            'data-collab-colors': inside.map((c) => c.color).join(','),
          }),
        ];
      });
      return DecorationSet.create(state.doc, decorations);
    },
  },
});

/** The toggle's blocks: its content element, or everything but the summary. */
function toggleContent(details: HTMLElement): HTMLElement {
  const content = details.querySelector<HTMLElement>(':scope > .toggle-content');
  if (content) return content;
  const holder = details.ownerDocument.createElement('div');
  for (const child of Array.from(details.childNodes)) {
    if (!(child instanceof Element && child.tagName === 'SUMMARY')) holder.append(child.cloneNode(true));
  }
  return holder;
}

export const Toggle = Node.create({
  name: 'toggle',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return { summary: { default: 'Toggle', rendered: false } };
  },
  parseHTML() {
    return [
      {
        tag: 'details[data-toggle]',
        contentElement: (el) => toggleContent(el as HTMLElement),
        getAttrs: (el) => ({ summary: el.querySelector(':scope > summary')?.textContent?.trim() || 'Toggle' }),
      },
      // Toggles saved before the current HTML form.
      { tag: 'div[data-type="toggle"]', getAttrs: (el) => ({ summary: el.getAttribute('data-summary') ?? 'Toggle' }) },
    ];
  },
  renderHTML({ node }) {
    return [
      'details',
      { 'data-toggle': '', open: '' },
      ['summary', { class: 'toggle-summary' }, String(node.attrs.summary || 'Toggle')],
      ['div', { class: 'toggle-content' }, 0],
    ];
  },
  addCommands() {
    return {
      setToggle:
        () =>
        ({ commands }) =>
          commands.wrapIn(this.name),
    };
  },
  addProseMirrorPlugins() {
    return [collapsePlugin, collabAwarenessPlugin];
  },
});
