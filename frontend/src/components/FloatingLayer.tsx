// Menus and pop-ups drawn in a fixed layer on the document's body, next to the element they belong
// to: nothing that scrolls or clips (a tab strip, a table, a database block) can cut them off,
// and they are kept inside the window. Main thread (React) only.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export type FloatingPlacement = 'below-start' | 'below-end' | 'over-start';

export interface FloatingLayerProps {
  /** The element the layer is placed against; nothing is drawn until it is known. */
  anchor: HTMLElement | null;
  /** Below the anchor, left edges or right edges aligned; or over it from its top left corner. */
  placement?: FloatingPlacement;
  /** Pixels between the anchor and the layer. */
  gap?: number;
  children: ReactNode;
}

/** Room kept free between the layer and the window's edges. */
const MARGIN = 8;

interface Place {
  left: number;
  top: number;
}

/** Where a layer of this size goes against the anchor's box, moved inside the window. */
export function placeLayer(
  anchor: { left: number; right: number; top: number; bottom: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
  placement: FloatingPlacement,
  gap: number,
): Place {
  let left = placement === 'below-end' ? anchor.right - size.width : anchor.left;
  let top = placement === 'over-start' ? anchor.top : anchor.bottom + gap;
  // Above the anchor when it does not fit below and there is more room above.
  const roomBelow = window.height - MARGIN - top;
  const roomAbove = anchor.top - gap - MARGIN;
  if (placement !== 'over-start' && size.height > roomBelow && roomAbove > roomBelow)
    top = Math.max(MARGIN, anchor.top - gap - size.height);
  left = Math.max(MARGIN, Math.min(left, window.width - MARGIN - size.width));
  top = Math.max(MARGIN, Math.min(top, window.height - MARGIN - size.height));
  return { left, top };
}

export function FloatingLayer({ anchor, placement = 'below-start', gap = 4, children }: FloatingLayerProps) {
  const layer = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Place | null>(null);

  useLayoutEffect(() => {
    if (!anchor) return;
    const update = () => {
      const box = layer.current;
      if (!box) return;
      const next = placeLayer(
        anchor.getBoundingClientRect(),
        { width: box.offsetWidth, height: box.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
        placement,
        gap,
      );
      setPlace((old) => (old && old.left === next.left && old.top === next.top ? old : next));
    };
    update();
    // The anchor moves with any scrolling around it, and the layer's own size with its contents.
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    if (layer.current) resized?.observe(layer.current);
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      resized?.disconnect();
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
    };
  }, [anchor, placement, gap]);

  if (!anchor) return null;
  return createPortal(
    <div
      ref={layer}
      data-floating-layer=""
      className="fixed z-[55]"
      // Measured first, then shown where it fits. Transparent rather than hidden meanwhile: what is
      // inside may take the focus in the same commit, and a hidden element cannot.
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, opacity: 0, pointerEvents: 'none' }}
    >
      {children}
    </div>,
    document.body,
  );
}
