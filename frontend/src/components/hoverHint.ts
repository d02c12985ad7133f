// Where a hover hint goes: centred under its anchor, moved sideways to stay inside the window.
export const HINT_MARGIN_PX = 4;

export function hintLeft(anchorLeft: number, anchorWidth: number, hintWidth: number, viewportWidth: number): number {
  const centred = anchorLeft + anchorWidth / 2 - hintWidth / 2;
  const max = viewportWidth - HINT_MARGIN_PX - hintWidth;
  return Math.max(HINT_MARGIN_PX, Math.min(centred, max));
}
