// The comments column's frame, in the page's own code: shown at once on a press of Comments while
// the column's code is still on its way, so that the press is never left without an answer.
export const COMMENTS_COLUMN = 'flex w-80 shrink-0 flex-col border-l border-ink-100 bg-white';

export function CommentsPanelFrame() {
  return (
    <aside className={COMMENTS_COLUMN} data-testid="comments-panel-loading" aria-busy="true">
      <div className="border-b border-ink-100 px-3 py-2 text-sm font-semibold text-ink-800">Comments</div>
      <div className="p-3 text-sm text-ink-500">Loading comments…</div>
    </aside>
  );
}
