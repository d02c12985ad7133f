// One column of a column layout; width is its share of the row (a flex weight).
import { Node } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import i18n from 'i18next';
import { columnWidth, dragWidths } from './columnRules';

const FALLBACK_ROW_WIDTH = 600;
let dragging = false;

function outerStyle(width: unknown): string {
  return `flex: ${String(columnWidth(width))} 1 0; min-width: 10%;`;
}

function startDrag(
  event: MouseEvent,
  view: EditorView,
  getPos: () => number | undefined,
  row: HTMLElement | null,
): void {
  if (!view.editable || dragging) return;
  const pos = getPos();
  if (pos === undefined) return;
  const here = view.state.doc.nodeAt(pos);
  const nextPos = here ? pos + here.nodeSize : -1;
  const next = nextPos >= 0 ? view.state.doc.nodeAt(nextPos) : null;
  if (!here || next?.type.name !== 'column') return;
  event.preventDefault();
  event.stopPropagation();
  const a = columnWidth(here.attrs.width);
  const b = columnWidth(next.attrs.width);
  const measured = row?.getBoundingClientRect().width ?? 0;
  const rowWidth = measured > 0 ? measured : FALLBACK_ROW_WIDTH;
  const startX = event.clientX;
  const body = document.body.style;
  const saved = { cursor: body.cursor, userSelect: body.userSelect };
  body.cursor = 'col-resize';
  body.userSelect = 'none';
  dragging = true;
  const move = (e: MouseEvent) => {
    const { left, right } = dragWidths(a, b, (e.clientX - startX) / rowWidth);
    const tr = view.state.tr.setNodeAttribute(pos, 'width', left).setNodeAttribute(pos + here.nodeSize, 'width', right);
    view.dispatch(tr);
  };
  const up = () => {
    dragging = false;
    body.cursor = saved.cursor;
    body.userSelect = saved.userSelect;
    document.removeEventListener('mousemove', move);
    document.removeEventListener('mouseup', up);
  };
  document.addEventListener('mousemove', move);
  document.addEventListener('mouseup', up);
}

export const Column = Node.create({
  name: 'column',
  content: 'block+',
  isolating: true,
  defining: true,
  selectable: false,
  draggable: false,
  addAttributes() {
    return {
      width: {
        default: 0.5,
        parseHTML: (el) => columnWidth(el.getAttribute('data-width')),
        renderHTML: (attrs) => ({ 'data-width': String(attrs.width) }),
      },
    };
  },
  parseHTML() {
    // The second rule reads rows saved before the current HTML form.
    return [{ tag: 'div[data-column]' }, { tag: 'div[data-type="column"]' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'div',
      { ...HTMLAttributes, 'data-column': '', class: 'qv-column-outer', style: outerStyle(node.attrs.width) },
      ['div', { class: 'qv-column-content' }, 0],
    ];
  },
  addNodeView() {
    return ({ node, view, getPos }) => {
      let current: PmNode = node;
      const dom = document.createElement('div');
      dom.setAttribute('data-column', '');
      dom.className = 'qv-column-outer';
      const contentDOM = document.createElement('div');
      contentDOM.className = 'qv-column-content';
      dom.append(contentDOM);
      const divider = document.createElement('div');
      divider.className = 'qv-column-divider';
      divider.title = i18n.t('editor:columns.dragToResize');
      divider.contentEditable = 'false';
      const bar = document.createElement('div');
      bar.className = 'qv-column-divider-bar';
      divider.append(bar);
      divider.addEventListener('mousedown', (event) =>
        startDrag(event, view, getPos, dom.closest('.qv-column-layout')),
      );
      const draw = () => {
        dom.setAttribute('style', outerStyle(current.attrs.width));
        dom.setAttribute('data-width', String(current.attrs.width));
        const pos = getPos();
        const $end = pos === undefined ? null : view.state.doc.resolve(pos + current.nodeSize);
        const hasNext = $end?.nodeAfter?.type.name === 'column';
        if (hasNext && !divider.isConnected) dom.append(divider);
        if (!hasNext && divider.isConnected) divider.remove();
      };
      draw();
      return {
        dom,
        contentDOM,
        update: (updated) => {
          if (updated.type !== current.type) return false;
          current = updated;
          draw();
          return true;
        },
        ignoreMutation: (mutation) => divider.contains(mutation.target as globalThis.Node),
        stopEvent: (event) => divider.contains(event.target as globalThis.Node),
      };
    };
  },
});
