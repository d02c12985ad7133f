import { describe, expect, it } from 'vitest';
import { placeLayer, type FloatingPlacement } from './FloatingLayer';

const box = (left: number, top: number, width: number, height: number) => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});
const WINDOW = { width: 800, height: 600 };
const MENU = { width: 176, height: 240 };

describe('placeLayer', () => {
  it.each<[string, ReturnType<typeof box>, FloatingPlacement, { left: number; top: number }]>([
    ['below the anchor, left edges aligned', box(100, 40, 24, 24), 'below-start', { left: 100, top: 68 }],
    ['below, right edges aligned', box(500, 40, 80, 24), 'below-end', { left: 404, top: 68 }],
    ['moved left to stay inside the window', box(760, 40, 24, 24), 'below-start', { left: 616, top: 68 }],
    ['moved right of the left edge', box(20, 40, 24, 24), 'below-end', { left: 8, top: 68 }],
    ['above an anchor near the bottom', box(100, 500, 24, 24), 'below-start', { left: 100, top: 256 }],
    ['over the anchor from its corner', box(100, 200, 200, 34), 'over-start', { left: 100, top: 200 }],
    ['over an anchor near the bottom, moved up', box(100, 560, 200, 34), 'over-start', { left: 100, top: 352 }],
  ])('%s', (_, anchor, placement, expected) => {
    expect(placeLayer(anchor, MENU, WINDOW, placement, 4)).toEqual(expected);
  });

  it('keeps a layer taller than the room on either side at the top margin', () => {
    expect(placeLayer(box(100, 300, 24, 24), { width: 176, height: 700 }, WINDOW, 'below-start', 4)).toEqual({
      left: 100,
      top: 8,
    });
  });
});
