// The frame that images, videos and web embeds share: a width in percent of the editor, and
// while selected three handles that drag it between 10 and 100 % with a badge showing the figure.
import i18n from 'i18next';
import { resizedWidth } from './mediaRules';

type Handle = 'left' | 'right' | 'corner';
const HANDLES: ReadonlyArray<[Handle, -1 | 1]> = [
  ['left', -1],
  ['right', 1],
  ['corner', 1],
];

export interface ResizableFrame {
  dom: HTMLElement;
  setWidth(percent: number): void;
  setActive(active: boolean): void;
  /** Whether an event target belongs to a handle. */
  isHandle(target: EventTarget | null): boolean;
  destroy(): void;
}

/** `onResize` gets each new whole percent while a drag runs. */
export function createResizableFrame(width: number, onResize: (percent: number) => void): ResizableFrame {
  const dom = document.createElement('div');
  dom.className = 'qv-resizable-media';
  let current = width;
  let active = false;
  let stopDrag: (() => void) | null = null;
  const badge = document.createElement('div');
  badge.className = 'qv-resize-badge';
  const handles = HANDLES.map(([name, direction]) => {
    const handle = document.createElement('div');
    handle.className = `qv-resize-handle qv-resize-handle--${name}`;
    handle.title = i18n.t('editor:media.dragToResize');
    handle.addEventListener('mousedown', (event) => startDrag(event, direction));
    return handle;
  });

  const showControls = () => {
    const shown = active || stopDrag !== null;
    if (shown && !badge.isConnected) dom.append(...handles, badge);
    if (!shown && badge.isConnected) for (const el of [...handles, badge]) el.remove();
    dom.classList.toggle('qv-resizable-media--controls', shown);
  };
  const setWidth = (percent: number) => {
    current = percent;
    dom.style.width = `${String(percent)}%`;
    badge.textContent = `${String(percent)}%`;
  };

  function startDrag(event: MouseEvent, direction: -1 | 1) {
    event.preventDefault();
    event.stopPropagation();
    const startX = event.clientX;
    const startWidth = current;
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = 'ew-resize';
    body.userSelect = 'none';
    dom.setAttribute('data-resizing', '');
    const move = (e: MouseEvent) => {
      const root = dom.closest('.ProseMirror');
      const next = root
        ? resizedWidth(startWidth, e.clientX - startX, direction, root.getBoundingClientRect().width)
        : null;
      if (next === null || next === current) return;
      setWidth(next);
      onResize(next);
    };
    const stop = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', stop);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      dom.removeAttribute('data-resizing');
      stopDrag = null;
      showControls();
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', stop);
    stopDrag = stop;
    showControls();
  }

  setWidth(width);
  return {
    dom,
    setWidth: (percent) => {
      if (percent !== current) setWidth(percent);
    },
    setActive: (on) => {
      active = on;
      showControls();
    },
    isHandle: (target) => target instanceof Node && handles.some((h) => h.contains(target)),
    destroy: () => stopDrag?.(),
  };
}
