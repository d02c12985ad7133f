// The mark of an element that only the screen shows (a control, a placeholder glyph): copies of
// the page made for elsewhere, such as the PDF export, leave it out.
export const SCREEN_ONLY = { 'data-screen-only': '' } as const;

export const SCREEN_ONLY_SELECTOR = '[data-screen-only]';
