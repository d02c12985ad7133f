// The image block's view: the picture in its resizable frame, the alignment and delete toolbar
// while selected, the caption, and a box in place of a picture that does not load.
import type { NodeViewRendererProps } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { NodeSelection } from '@tiptap/pm/state';
import i18n from 'i18next';
import { createResizableFrame } from './resizableFrame';
import { selectionMark } from './selectionMark';
import { frameWidth } from './mediaRules';

const CLICK_SLOP_PX = 5;
const ALIGNMENTS = [
  ['left', 'alignLeft', '⇤'],
  ['center', 'alignCenter', '↔'],
  ['right', 'alignRight', '⇥'],
] as const;

export function imageView({ node, editor, getPos }: NodeViewRendererProps) {
  let current: PmNode = node;
  let failed = false;
  let downAt: { x: number; y: number } | null = null;
  const pos = () => (typeof getPos === 'function' ? getPos() : undefined);
  const setAttrs = (attrs: Record<string, unknown>) => {
    const at = pos();
    if (at === undefined) return;
    const tr = editor.state.tr;
    for (const [key, value] of Object.entries(attrs)) tr.setNodeAttribute(at, key, value);
    editor.view.dispatch(tr);
  };

  const dom = document.createElement('figure');
  dom.setAttribute('data-image-block', '');
  dom.className = 'qv-image-block-figure';
  const selection = selectionMark(dom, render);
  const frame = createResizableFrame(frameWidth(node.attrs.width), (percent) =>
    setAttrs({ width: `${String(percent)}%` }),
  );
  const img = document.createElement('img');
  img.className = 'qv-image';
  img.draggable = false;
  img.addEventListener('error', () => {
    failed = true;
    render();
  });
  const missing = document.createElement('div');
  missing.className = 'qv-image-missing';
  missing.append(
    Object.assign(document.createElement('span'), { textContent: '🖼️' }),
    Object.assign(document.createElement('span'), { textContent: i18n.t('editor:media.imageNotFound') }),
  );
  frame.dom.append(img);
  const caption = document.createElement('figcaption');
  caption.className = 'qv-image-caption';

  const toolbar = document.createElement('div');
  toolbar.className = 'qv-image-toolbar';
  const buttons = ALIGNMENTS.map(([alignment, key, glyph]) => {
    const button = toolButton(i18n.t(`editor:media.${key}`), glyph, () => setAttrs({ alignment }));
    button.dataset.alignment = alignment;
    return button;
  });
  const separator = document.createElement('span');
  separator.className = 'qv-image-toolbar-sep';
  const remove = toolButton(i18n.t('editor:media.deleteImage'), '🗑', () => {
    const at = pos();
    if (at !== undefined) editor.view.dispatch(editor.state.tr.delete(at, at + current.nodeSize));
  });
  remove.classList.add('qv-image-toolbar-btn--delete');
  toolbar.append(...buttons, separator, remove);

  function render() {
    const { src, alt, title, alignment, caption: text } = current.attrs as Record<string, string | null>;
    // The figure spans the editor so that the frame's percentage is one of the editor's width;
    // the frame is placed by the figure's text alignment.
    dom.style.textAlign = alignment === 'center' || alignment === 'right' ? alignment : 'left';
    if (failed) {
      if (img.isConnected) img.replaceWith(missing);
    } else {
      if (missing.isConnected) missing.replaceWith(img);
      if (img.getAttribute('src') !== (src ?? '')) img.setAttribute('src', src ?? '');
    }
    img.alt = alt ?? '';
    if (title) img.title = title;
    else img.removeAttribute('title');
    frame.setWidth(frameWidth(current.attrs.width));
    const showTools = selection.selected && editor.isEditable;
    frame.setActive(showTools);
    for (const button of buttons) button.classList.toggle('active', button.dataset.alignment === (alignment ?? 'left'));
    if (showTools && !toolbar.isConnected) frame.dom.prepend(toolbar);
    if (!showTools && toolbar.isConnected) toolbar.remove();
    caption.textContent = text ?? '';
    if (text && !caption.isConnected) dom.append(caption);
    if (!text && caption.isConnected) caption.remove();
  }
  dom.append(frame.dom);
  render();

  dom.addEventListener('mousedown', (event) => {
    if (!frame.isHandle(event.target)) downAt = { x: event.clientX, y: event.clientY };
  });
  dom.addEventListener('click', (event) => {
    if (toolbar.contains(event.target as Node) || frame.isHandle(event.target)) return;
    const from = downAt;
    downAt = null;
    if (from && (Math.abs(event.clientX - from.x) > CLICK_SLOP_PX || Math.abs(event.clientY - from.y) > CLICK_SLOP_PX))
      return;
    const at = pos();
    if (at === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, at)));
  });

  return {
    dom,
    update: (updated: PmNode) => {
      if (updated.type !== current.type) return false;
      if (updated.attrs.src !== current.attrs.src) failed = false;
      current = updated;
      render();
      return true;
    },
    selectNode: selection.selectNode,
    deselectNode: selection.deselectNode,
    stopEvent: (event: Event) => toolbar.contains(event.target as Node) || frame.isHandle(event.target),
    ignoreMutation: () => true,
    destroy: () => frame.destroy(),
  };
}

function toolButton(title: string, glyph: string, act: () => void): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'qv-image-toolbar-btn';
  button.title = title;
  button.textContent = glyph;
  // On mouse down, so the editor keeps its focus and selection.
  button.addEventListener('mousedown', (event) => {
    event.preventDefault();
    event.stopPropagation();
    act();
  });
  return button;
}
