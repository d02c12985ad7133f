// Looping decorations (the active collaborator's ring, pulsing dots, spinners) hold still while the
// window is in the background or minimised: each of their frames makes the engine draw the whole
// window again, which without a GPU costs a core's share for as long as the window sits there.
// The root element carries `data-window-away` then, and index.css pauses those animations under it.
// Main thread (the page's own events).

type Target = Pick<Window, 'addEventListener' | 'removeEventListener'>;
type Page = Pick<Document, 'hasFocus' | 'visibilityState' | 'addEventListener' | 'removeEventListener'> & {
  documentElement: Pick<HTMLElement, 'toggleAttribute'>;
};

export const AWAY_ATTRIBUTE = 'data-window-away';

/** Away: the window does not have the focus, or it is not shown (minimised, on another desktop). */
export function isAway(focused: boolean, visibility: DocumentVisibilityState): boolean {
  return !focused || visibility !== 'visible';
}

/** Follows the window's focus and visibility on the root element; returns the unsubscribe. */
export function pauseLoopsWhileAway(win: Target = window, page: Page = document): () => void {
  const follow = (focused: boolean) =>
    page.documentElement.toggleAttribute(AWAY_ATTRIBUTE, isAway(focused, page.visibilityState));
  const onFocus = () => follow(true);
  const onBlur = () => follow(false);
  const onVisibility = () => follow(page.hasFocus());
  follow(page.hasFocus());
  win.addEventListener('focus', onFocus);
  win.addEventListener('blur', onBlur);
  page.addEventListener('visibilitychange', onVisibility);
  return () => {
    win.removeEventListener('focus', onFocus);
    win.removeEventListener('blur', onBlur);
    page.removeEventListener('visibilitychange', onVisibility);
  };
}
