// The drag handle of the editor's content area: handles beside the hovered block, block moves by
// mouse (one transaction per drop), auto-scroll while dragging, and files dropped from outside.
// Mouse moves are coalesced to one hit-test per animation frame.
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { registerShortcut } from '../../workspace/shortcutDispatcher';
import { blockAt, isList, listItemsOf, topLevelBlocks, type BlockRef } from './blockRefs';
import { planMove, type DropTarget } from './moves';
import { fileDropPosition } from './dropPlace';
import {
  autoScrollStep,
  dropZone,
  HOVER_SLACK_LEFT,
  handlePlace,
  indicatorBox,
  nearestExtent,
  sideDropsAllowed,
  stillHovered,
  type Box,
} from './dragRules';

const PRESSABLE =
  'img.qv-image, .qv-resizable-media, .qv-youtube-embed, .qv-embed, .file-attachment, .math-block, details[data-toggle], pre, table, blockquote';
const NOT_PRESSABLE = '.qv-resize-handle, .qv-image-toolbar, .qv-column-divider, .toggle-content, pre code, td, th';
const VISUAL = [
  'img.qv-image',
  '.qv-resizable-media',
  '.qv-column-layout-wrapper',
  '.qv-youtube-embed',
  '.qv-embed',
  '.file-attachment',
  '.callout',
  '.math-block',
];
const GRIP =
  '<svg width="10" height="16" viewBox="0 0 10 16" aria-hidden="true"><g fill="currentColor"><circle cx="2.5" cy="3" r="1.5"/><circle cx="7.5" cy="3" r="1.5"/><circle cx="2.5" cy="8" r="1.5"/><circle cx="7.5" cy="8" r="1.5"/><circle cx="2.5" cy="13" r="1.5"/><circle cx="7.5" cy="13" r="1.5"/></g></svg>';

export interface DragHandleOptions {
  editor: Editor;
  container: HTMLElement;
  scrollContainer: () => HTMLElement | null;
  onFileDrop(files: File[], pos: number): void;
}

interface Hovered {
  block: BlockRef;
  element: HTMLElement;
  /** The list of a hovered list item, with its own handle. */
  list: { block: BlockRef; element: HTMLElement } | null;
}

interface Drag {
  source: BlockRef;
  element: HTMLElement;
  visual: HTMLElement;
  startX: number;
  lastY: number;
  target: DropTarget | null;
  frame: number;
  /** The visual element's own outline, when it is not the block itself. */
  saved: { outline: string; outlineOffset: string; cursor: string; userSelect: string };
  placeholder: HTMLElement;
  stopEscape: () => void;
}

const box = (el: Element): Box => el.getBoundingClientRect();

// The dragged block fades through a decoration: the editor redraws nodes whose DOM is changed
// behind its back, which would drop a style set directly.
const dragSourceKey = new PluginKey<{ pos: number; outline: boolean } | null>('dragSource');
const FADED = 'opacity: 0.35; transition: opacity 0.15s;';
const OUTLINED = 'outline: 2px dashed rgba(99,102,241,0.4); outline-offset: 2px;';

const dragSourcePlugin = () =>
  new Plugin<{ pos: number; outline: boolean } | null>({
    key: dragSourceKey,
    state: {
      init: () => null,
      apply: (tr, value) => {
        const meta = tr.getMeta(dragSourceKey) as { pos: number; outline: boolean } | null | undefined;
        if (meta !== undefined) return meta;
        return value && tr.docChanged ? { ...value, pos: tr.mapping.map(value.pos) } : value;
      },
    },
    props: {
      decorations: (state) => {
        const at = dragSourceKey.getState(state);
        const node = at ? state.doc.nodeAt(at.pos) : null;
        if (!at || !node) return null;
        return DecorationSet.create(state.doc, [
          Decoration.node(at.pos, at.pos + node.nodeSize, { style: at.outline ? FADED + OUTLINED : FADED }),
        ]);
      },
    },
  });

export function visualElement(block: HTMLElement): HTMLElement {
  for (const selector of VISUAL) {
    const found = block.matches(selector) ? block : block.querySelector<HTMLElement>(selector);
    if (found && found.offsetParent !== null) return found;
  }
  const first = block.firstElementChild;
  if (first instanceof HTMLElement && first.getBoundingClientRect().width < 0.98 * block.getBoundingClientRect().width)
    return first;
  return block;
}

/** Whether a press on this element drags its block: media, frames of code blocks, quotes and tables. */
export function pressStartsDrag(target: Element): boolean {
  const medium = target.closest(PRESSABLE);
  if (!medium || target.closest(NOT_PRESSABLE)) return false;
  // Text inside a quote places the cursor; only its frame drags.
  if (medium.matches('blockquote') && target !== medium) return false;
  const inDatabase = target.closest('.database-block');
  if (inDatabase && target.closest('input, button, select, textarea, a')) return false;
  return true;
}

function scrollableAncestor(el: HTMLElement): HTMLElement | null {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const style = getComputedStyle(at);
    if (/(auto|scroll)/.test(style.overflowY) && at.scrollHeight > at.clientHeight) return at;
  }
  return null;
}

export class DragHandle {
  private readonly editor: Editor;
  private readonly container: HTMLElement;
  private readonly options: DragHandleOptions;
  private readonly handle = this.makeHandle('drag-handle drag-handle--visible');
  private readonly listHandle = this.makeHandle('drag-handle drag-handle--visible drag-handle--parent');
  private readonly indicator = document.createElement('div');
  private readonly highlight = document.createElement('div');
  private hovered: Hovered | null = null;
  private drag: Drag | null = null;
  private pending: MouseEvent | null = null;
  private hoverFrame = 0;
  private fileDrags = 0;
  private fileDragOver = false;
  private readonly off: (() => void)[] = [];

  constructor(options: DragHandleOptions) {
    this.options = options;
    this.editor = options.editor;
    this.container = options.container;
    this.indicator.className = 'drag-drop-indicator';
    this.highlight.className = 'drag-handle-target-highlight';
    this.handle.title = 'Drag to reorder';
    this.listHandle.title = 'Drag to reorder list';
    this.editor.registerPlugin(dragSourcePlugin());
    this.listen(window, 'mousemove', (e) => this.onMouseMove(e as MouseEvent));
    this.listen(window, 'mouseup', (e) => this.onMouseUp(e as MouseEvent));
    this.listen(document.documentElement, 'mouseleave', () => this.cancel());
    this.listen(this.container, 'mousedown', (e) => this.onPress(e as MouseEvent));
    this.listen(this.container, 'dragstart', (e) => {
      if (this.drag || (e.target instanceof Element && pressStartsDrag(e.target))) e.preventDefault();
    });
    this.listen(this.container, 'dragenter', (e) => this.onFileDragEnter(e as DragEvent), true);
    this.listen(this.container, 'dragleave', (e) => this.onFileDragLeave(e as DragEvent), true);
    this.listen(this.container, 'dragover', (e) => this.onFileDragOver(e as DragEvent), true);
    this.listen(this.container, 'drop', (e) => this.onFileDrop(e as DragEvent), true);
    for (const h of [this.handle, this.listHandle]) {
      h.addEventListener('mousedown', (e) => this.onHandlePress(e, h));
      h.addEventListener('mouseenter', () => this.outline(h));
      h.addEventListener('mouseleave', () => this.highlight.remove());
    }
  }

  destroy(): void {
    this.cancel();
    cancelAnimationFrame(this.hoverFrame);
    this.off.forEach((f) => f());
    if (!this.editor.isDestroyed) this.editor.unregisterPlugin(dragSourceKey);
    this.hideHandles();
    this.indicator.remove();
  }

  private get view(): EditorView {
    return this.editor.view;
  }

  private listen(target: EventTarget, type: string, handler: (e: Event) => void, capture = false): void {
    target.addEventListener(type, handler, capture);
    this.off.push(() => target.removeEventListener(type, handler, capture));
  }

  private makeHandle(className: string): HTMLDivElement {
    const h = document.createElement('div');
    h.className = className;
    h.innerHTML = GRIP;
    h.contentEditable = 'false';
    return h;
  }

  // ---- finding blocks ----

  private element(ref: BlockRef): HTMLElement | null {
    const dom = this.view.nodeDOM(ref.pos);
    return dom instanceof HTMLElement ? dom : null;
  }

  private nearestTopLevel(y: number): BlockRef | null {
    const blocks = topLevelBlocks(this.view.state.doc);
    const extents = blocks.map((b) => {
      const el = this.element(b);
      if (!el) return { top: Infinity, bottom: Infinity };
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom };
    });
    const i = nearestExtent(extents, y);
    return i >= 0 && Number.isFinite(extents[i].top) ? blocks[i] : null;
  }

  /** The block under the pointer, by the handle's rules. */
  blockUnder(x: number, y: number): BlockRef | null {
    const r = this.view.dom.getBoundingClientRect();
    const left = Math.min(Math.max(x, r.left + 1), r.right - 1);
    const top = Math.min(Math.max(y, r.top + 1), r.bottom - 1);
    const at = this.view.posAtCoords({ left, top });
    const doc = this.view.state.doc;
    const pos = at ? (at.inside >= 0 ? at.inside : at.pos) : -1;
    const found = pos >= 0 && pos <= doc.content.size ? blockAt(doc, pos) : null;
    if (found && this.element(found)) return found;
    return this.nearestTopLevel(y);
  }

  // ---- hover ----

  private onMouseMove(e: MouseEvent): void {
    if (this.drag) this.drag.lastY = e.clientY;
    this.pending = e;
    if (this.hoverFrame) return;
    this.hoverFrame = requestAnimationFrame(() => {
      this.hoverFrame = 0;
      const event = this.pending;
      this.pending = null;
      if (event && !this.editor.isDestroyed) this.evaluate(event);
    });
  }

  private evaluate(e: MouseEvent): void {
    const target = e.target instanceof Element ? e.target : null;
    const inPeek = (el: Element | null) => !!el?.closest('[data-peek-panel]');
    if (inPeek(target) !== inPeek(this.container)) {
      this.hideHandles();
      return;
    }
    if (this.drag) {
      this.dragTo(e.clientX, e.clientY);
      return;
    }
    if (!this.editor.isEditable) return this.hideHandles();
    if (target && (this.handle.contains(target) || this.listHandle.contains(target))) return;
    // The handles stand in the margin left of the content, which counts as part of it.
    const c = box(this.container);
    if (e.clientX < c.left - HOVER_SLACK_LEFT || e.clientX > c.right || e.clientY < c.top || e.clientY > c.bottom)
      return this.hideHandles();
    if (
      this.hovered &&
      this.hovered.element.isConnected &&
      stillHovered(box(this.hovered.element), e.clientX, e.clientY)
    ) {
      this.placeHandles();
      return;
    }
    let block = this.blockUnder(e.clientX, e.clientY);
    if (block && !block.list && !block.column && isList(this.view.state.doc.nodeAt(block.pos))) {
      const items = listItemsOf(this.view.state.doc, block.pos);
      const extents = items.map((i) => this.element(i)?.getBoundingClientRect() ?? { top: Infinity, bottom: Infinity });
      const i = nearestExtent(extents, e.clientY);
      block = i >= 0 ? items[i] : block;
    }
    const element = block ? this.element(block) : null;
    if (
      !block ||
      !element ||
      (!block.list && !block.column && (block.type === 'image' || block.type === 'fileAttachment'))
    ) {
      this.hideHandles();
      return;
    }
    let list: Hovered['list'] = null;
    if (block.list) {
      const listRef: BlockRef = {
        pos: block.list.listPos,
        type: block.list.listType,
        ...(block.column ? { column: block.column } : {}),
      };
      const listEl = this.element(listRef);
      if (listEl) list = { block: listRef, element: listEl };
    }
    this.hovered = { block, element, list };
    this.handle.title =
      block.column && !block.list
        ? 'Drag to move out of column'
        : block.list
          ? 'Drag to reorder item'
          : 'Drag to reorder';
    this.handle.classList.toggle('drag-handle--nested', !!block.list);
    this.placeHandles();
  }

  private placeHandles(): void {
    const h = this.hovered;
    if (!h) return;
    const c = box(this.container);
    const scroll = { left: this.container.scrollLeft, top: this.container.scrollTop };
    const kind = h.block.list ? 'listItem' : h.block.column ? 'column' : 'block';
    const at = handlePlace(kind, box(h.element), c, scroll);
    Object.assign(this.handle.style, { left: `${at.left}px`, top: `${at.top}px` });
    if (!this.handle.isConnected) this.container.append(this.handle);
    if (h.list) {
      const listAt = handlePlace(h.list.block.column ? 'column' : 'list', box(h.list.element), c, scroll);
      const top = box(h.list.element).top - c.top + scroll.top;
      Object.assign(this.listHandle.style, { left: `${listAt.left}px`, top: `${top}px` });
      if (!this.listHandle.isConnected) this.container.append(this.listHandle);
    } else this.listHandle.remove();
  }

  private hideHandles(): void {
    this.hovered = null;
    this.handle.remove();
    this.listHandle.remove();
    this.highlight.remove();
  }

  private outline(h: HTMLElement): void {
    const hovered = this.hovered;
    if (!hovered || this.drag) return;
    const el = h === this.listHandle && hovered.list ? hovered.list.element : hovered.element;
    this.placeBox(this.highlight, visualElement(el).getBoundingClientRect());
  }

  private placeBox(el: HTMLElement, r: Box): void {
    const c = box(this.container);
    Object.assign(el.style, {
      left: `${r.left - c.left + this.container.scrollLeft}px`,
      top: `${r.top - c.top + this.container.scrollTop}px`,
      width: `${r.right - r.left}px`,
      height: `${r.bottom - r.top}px`,
    });
    if (!el.isConnected) this.container.append(el);
  }

  // ---- dragging ----

  private onHandlePress(e: MouseEvent, h: HTMLElement): void {
    e.preventDefault();
    e.stopPropagation();
    const hovered = this.hovered;
    if (!hovered || e.button !== 0) return;
    const source =
      h === this.listHandle && hovered.list ? hovered.list : { block: hovered.block, element: hovered.element };
    this.start(source.block, source.element, e);
  }

  private onPress(e: MouseEvent): void {
    if (
      this.drag ||
      e.button !== 0 ||
      !this.editor.isEditable ||
      !(e.target instanceof Element) ||
      !pressStartsDrag(e.target)
    )
      return;
    if (!this.view.dom.contains(e.target)) return;
    const block = this.blockUnder(e.clientX, e.clientY);
    const element = block ? this.element(block) : null;
    if (block && element) this.start(block, element, e);
  }

  private start(source: BlockRef, element: HTMLElement, e: MouseEvent): void {
    const visual = visualElement(element);
    const body = document.body.style;
    const saved = {
      outline: visual.style.outline,
      outlineOffset: visual.style.outlineOffset,
      cursor: body.cursor,
      userSelect: body.userSelect,
    };
    this.view.dispatch(
      this.view.state.tr
        .setMeta(dragSourceKey, { pos: source.pos, outline: visual === element })
        .setMeta('addToHistory', false),
    );
    if (visual !== element) {
      visual.style.outline = '2px dashed rgba(99,102,241,0.4)';
      visual.style.outlineOffset = '2px';
    }
    body.cursor = 'grabbing';
    body.userSelect = 'none';
    const placeholder = document.createElement('div');
    placeholder.className = 'drag-placeholder';
    this.placeBox(placeholder, element.getBoundingClientRect());
    const drag: Drag = {
      source,
      element,
      visual,
      startX: e.clientX,
      lastY: e.clientY,
      target: null,
      frame: 0,
      saved,
      placeholder,
      stopEscape: registerShortcut('cancelBlockDrag', () => this.cancel()),
    };
    this.drag = drag;
    this.highlight.remove();
    const scroller = this.options.scrollContainer() ?? scrollableAncestor(this.container) ?? this.container;
    const tick = () => {
      if (this.drag !== drag) return;
      const r = scroller.getBoundingClientRect();
      const step = autoScrollStep(drag.lastY, Math.max(0, r.top), Math.min(window.innerHeight, r.bottom));
      if (step !== 0) scroller.scrollTop += step;
      drag.frame = requestAnimationFrame(tick);
    };
    drag.frame = requestAnimationFrame(tick);
  }

  private dragTo(x: number, y: number): void {
    const drag = this.drag;
    if (!drag) return;
    const doc = this.view.state.doc;
    let target: BlockRef | null;
    if (drag.source.column) target = this.nearestTopLevel(y);
    else {
      const under = this.blockUnder(x, y);
      target = under?.list && under.pos !== drag.source.pos ? under : this.nearestTopLevel(y);
      if (target && !target.list) target = { pos: target.pos, type: target.type };
    }
    const targetEl = target ? this.element(target) : null;
    if (!target || !targetEl || (target.pos === drag.source.pos && target.type === drag.source.type)) {
      drag.target = null;
      const r = box(drag.element);
      this.drawIndicator(indicatorBox('above', r, r));
      return;
    }
    const visual = visualElement(targetEl);
    const sides = sideDropsAllowed({
      sourceType: doc.nodeAt(drag.source.pos)?.type.name ?? drag.source.type,
      sourceIsListItem: !!drag.source.list,
      sourceInColumn: !!drag.source.column,
      targetIsListItem: !!target.list,
      travel: x - drag.startX,
    });
    const zone = dropZone(x, y, box(targetEl), box(visual), sides);
    drag.target = { block: target, zone };
    this.drawIndicator(indicatorBox(zone, box(targetEl), box(visual)));
  }

  private drawIndicator(at: ReturnType<typeof indicatorBox>): void {
    this.indicator.className = at.vertical
      ? 'drag-drop-indicator drag-drop-indicator--vertical'
      : 'drag-drop-indicator';
    this.placeBox(this.indicator, {
      left: at.left,
      top: at.top,
      right: at.left + at.width,
      bottom: at.top + at.height,
    });
  }

  private cleanUp(): Drag | null {
    const drag = this.drag;
    if (!drag) return null;
    this.drag = null;
    cancelAnimationFrame(drag.frame);
    drag.stopEscape();
    if (!this.editor.isDestroyed)
      this.view.dispatch(this.view.state.tr.setMeta(dragSourceKey, null).setMeta('addToHistory', false));
    if (drag.visual !== drag.element) {
      drag.visual.style.outline = drag.saved.outline;
      drag.visual.style.outlineOffset = drag.saved.outlineOffset;
    }
    document.body.style.cursor = drag.saved.cursor;
    document.body.style.userSelect = drag.saved.userSelect;
    drag.placeholder.remove();
    this.indicator.remove();
    this.hideHandles();
    return drag;
  }

  /** Ends a drag without moving anything (Escape, or the pointer leaving the page). */
  cancel(): void {
    this.cleanUp();
  }

  private onMouseUp(e: MouseEvent): void {
    if (!this.drag) return;
    // The last move may not have been evaluated yet.
    this.dragTo(e.clientX, e.clientY);
    const drag = this.cleanUp();
    if (!drag?.target) return;
    const tr = planMove(this.view.state, drag.source, drag.target);
    if (!tr) return;
    this.view.dispatch(tr.scrollIntoView());
    // The press was on a handle outside the text, or the focus was elsewhere: the next key
    // (Ctrl+Z above all) belongs to the editor that just changed.
    this.view.focus();
  }

  // ---- files from outside ----

  private static carriesFiles(e: DragEvent): boolean {
    return !!e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  }

  private onFileDragEnter(e: DragEvent): void {
    if (DragHandle.carriesFiles(e)) this.fileDrags += 1;
  }

  private onFileDragLeave(e: DragEvent): void {
    if (!DragHandle.carriesFiles(e)) return;
    this.fileDrags = Math.max(0, this.fileDrags - 1);
    if (this.fileDrags === 0) {
      this.fileDragOver = false;
      this.indicator.remove();
    }
  }

  private fileTarget(x: number, y: number): { block: BlockRef; zone: 'above' | 'below'; element: HTMLElement } | null {
    const block = this.blockUnder(x, y);
    const element = block ? this.element(block) : null;
    if (!block || !element) return null;
    const r = box(element);
    return { block, element, zone: y >= (r.top + r.bottom) / 2 ? 'below' : 'above' };
  }

  private onFileDragOver(e: DragEvent): void {
    if (!DragHandle.carriesFiles(e) || !this.editor.isEditable) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    this.fileDragOver = true;
    const t = this.fileTarget(e.clientX, e.clientY);
    if (!t) return;
    const r = box(t.element);
    this.drawIndicator(indicatorBox(t.zone, r, r));
  }

  private onFileDrop(e: DragEvent): void {
    const seen = this.fileDragOver;
    this.fileDrags = 0;
    this.fileDragOver = false;
    this.indicator.remove();
    const files = Array.from(e.dataTransfer?.files ?? []);
    if (!seen || files.length === 0 || !this.editor.isEditable) return;
    e.preventDefault();
    e.stopPropagation();
    const t = this.fileTarget(e.clientX, e.clientY);
    const pos = t ? fileDropPosition(this.view.state.doc, t.block, t.zone) : this.view.state.doc.content.size;
    if (pos !== null) this.options.onFileDrop(files, pos);
  }
}
