// Geometry of the drag handle: drop zones, auto-scroll speed, handle places, nearest blocks.

export const AUTO_SCROLL_BAND = 80;
export const AUTO_SCROLL_MAX = 18;
export const SIDE_DROP_TRAVEL = 60;
export const HOVER_SLACK_LEFT = 50;
/** Block types that may be dropped beside another block to form columns. */
export const SIDE_DROP_TYPES: readonly string[] = ['image', 'fileAttachment', 'databaseBlock'];

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type Zone = 'above' | 'below' | 'left' | 'right';

/** Pixels to scroll this frame for a pointer at y in a container spanning top..bottom: negative is up. */
export function autoScrollStep(y: number, top: number, bottom: number): number {
  const speed = (d: number) => Math.ceil(AUTO_SCROLL_MAX * (1 - d / AUTO_SCROLL_BAND) ** 2);
  const fromTop = y - top;
  if (fromTop >= 0 && fromTop < AUTO_SCROLL_BAND) return -speed(fromTop);
  const fromBottom = bottom - y;
  if (fromBottom >= 0 && fromBottom < AUTO_SCROLL_BAND) return speed(fromBottom);
  return 0;
}

export interface SideDropCase {
  sourceType: string;
  sourceIsListItem: boolean;
  sourceInColumn: boolean;
  targetIsListItem: boolean;
  /** Horizontal pointer travel since the drag started, in px. */
  travel: number;
}

export function sideDropsAllowed(c: SideDropCase): boolean {
  return (
    SIDE_DROP_TYPES.includes(c.sourceType) &&
    !c.sourceIsListItem &&
    !c.sourceInColumn &&
    !c.targetIsListItem &&
    Math.abs(c.travel) >= SIDE_DROP_TRAVEL
  );
}

/** The zone of a drop: a side band of the visual element when side drops are allowed, else the target's upper or lower half. */
export function dropZone(x: number, y: number, target: Box, visual: Box, sides: boolean): Zone {
  if (sides) {
    const band = Math.min(20, 0.25 * (visual.right - visual.left));
    if (x >= visual.left && x <= visual.left + band) return 'left';
    if (x <= visual.right && x >= visual.right - band) return 'right';
  }
  return y >= (target.top + target.bottom) / 2 ? 'below' : 'above';
}

/** The drop indicator for a zone, in the same coordinates as the boxes. */
export function indicatorBox(
  zone: Zone,
  target: Box,
  visual: Box,
): { left: number; top: number; width: number; height: number; vertical: boolean } {
  if (zone === 'left')
    return { left: visual.left - 2 - 3, top: visual.top, width: 3, height: visual.bottom - visual.top, vertical: true };
  if (zone === 'right')
    return { left: visual.right + 1, top: visual.top, width: 3, height: visual.bottom - visual.top, vertical: true };
  const top = zone === 'above' ? target.top - 2 : target.bottom + 1;
  return { left: target.left, top, width: target.right - target.left, height: 2, vertical: false };
}

export type HandleKind = 'column' | 'listItem' | 'list' | 'block';

/** The handle's width, and the space kept between it and the text it moves. */
export const HANDLE_WIDTH = 18;
export const HANDLE_GAP = 6;

/**
 * Where a handle goes, relative to the content container (scroll included): always left of the
 * block's own left edge, in the page's margin or the gap between columns, so that it never lies
 * over text and a press on the text places the caret.
 */
export function handlePlace(
  kind: HandleKind,
  block: Box,
  container: Box,
  scroll: { left: number; top: number },
): { left: number; top: number } {
  const rel = {
    left: block.left - container.left + scroll.left,
    top: block.top - container.top + scroll.top,
    bottom: block.bottom - container.top + scroll.top,
  };
  const middle = (rel.top + rel.bottom) / 2;
  if (kind === 'column') return { left: rel.left - 22, top: middle - 10 };
  if (kind === 'listItem') return { left: rel.left - 28, top: rel.top + 4 };
  // A list's own handle stands one handle further out, clear of its first item's handle.
  if (kind === 'list') return { left: rel.left - 2 * HANDLE_WIDTH - HANDLE_GAP, top: rel.top };
  return { left: rel.left - HANDLE_WIDTH - HANDLE_GAP, top: middle - 10 };
}

/** Index of the first extent holding y, else of the closest one; -1 for none. Extents in vertical order. */
export function nearestExtent(extents: readonly { top: number; bottom: number }[], y: number): number {
  let best = -1;
  let bestDistance = Infinity;
  for (let i = 0; i < extents.length; i++) {
    const { top, bottom } = extents[i];
    if (y >= top && y <= bottom) return i;
    const distance = y < top ? top - y : y - bottom;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

/** Whether a box, widened to the left, still holds the pointer. */
export function stillHovered(box: Box, x: number, y: number): boolean {
  return x >= box.left - HOVER_SLACK_LEFT && x <= box.right && y >= box.top && y <= box.bottom;
}
