// The comments column of a document page: threads in the order received, resolved ones behind a
// switch, refetched every 30 s while open, and a deep-linked comment shown and blinked.
import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { RefreshCw, X } from 'lucide-react';
import { apiClient } from '../../api';
import { CommentCard, CommentForm, useBlink } from './CommentCard';
import { openCount, resolvedCount, threadOf, visibleComments } from './panelRules';
import { COMMENTS_COLUMN } from './CommentsPanelFrame';
import './panels.css';

const POLL_MS = 30_000;

export interface CommentsPanelProps {
  pageId: string;
  onClose(): void;
  highlightId: string | null;
  onHighlightDone(): void;
  /** Focus the new comment's field when the panel opens. */
  focusForm?: boolean;
}

export default function CommentsPanel({
  pageId,
  onClose,
  highlightId,
  onHighlightDone,
  focusForm = false,
}: CommentsPanelProps) {
  const comments = useQuery({
    queryKey: ['comments', pageId],
    queryFn: () => apiClient.listComments(pageId),
    refetchInterval: POLL_MS,
  });
  const list = comments.data ?? [];
  const [showResolved, setShowResolved] = useState(false);
  const listRef = useRef<HTMLDivElement>(null);
  const blink = useBlink();
  const resolved = resolvedCount(list);
  const open = openCount(list);
  const shown = visibleComments(list, showResolved);

  useEffect(() => {
    if (!highlightId || !comments.data) return;
    const thread = threadOf(comments.data, highlightId);
    if (thread?.resolved_at && !showResolved) {
      setShowResolved(true);
      return;
    }
    // A reply carries no element of its own: its thread stands for it.
    const frame = requestAnimationFrame(() => {
      const el = thread
        ? listRef.current?.querySelector<HTMLElement>(`[data-comment-id="${CSS.escape(thread.id)}"]`)
        : null;
      if (el) blink(el);
      onHighlightDone();
    });
    return () => cancelAnimationFrame(frame);
  }, [highlightId, comments.data, showResolved, blink, onHighlightDone]);

  return (
    <aside className={COMMENTS_COLUMN} data-testid="comments-panel">
      <div className="flex items-center justify-between border-b border-ink-100 px-3 py-2">
        <div className="text-sm font-semibold text-ink-800">
          Comments{' '}
          {open > 0 && (
            <span
              className="ml-1 rounded-full bg-ink-100 px-1.5 text-xs text-ink-600"
              data-testid="comments-open-count"
            >
              {open}
            </span>
          )}
        </div>
        <div className="flex items-center gap-1">
          <button
            type="button"
            className="rounded p-1 text-ink-500 hover:bg-ink-100"
            title="Refresh"
            onClick={() => void comments.refetch()}
          >
            <RefreshCw size={13} />
          </button>
          <button
            type="button"
            className="rounded p-1 text-ink-500 hover:bg-ink-100"
            aria-label="Close"
            onClick={onClose}
          >
            <X size={14} />
          </button>
        </div>
      </div>
      <div className="border-b border-ink-100 p-3">
        <CommentForm pageId={pageId} placeholder="Add a page comment…" autoFocus={focusForm} />
      </div>
      {resolved > 0 && (
        <button
          type="button"
          className="mx-3 mt-2 self-start text-xs text-ink-500 hover:text-ink-800"
          onClick={() => setShowResolved((s) => !s)}
          data-testid="comments-resolved-toggle"
        >
          {showResolved ? 'Hide resolved' : `Show ${resolved} resolved`}
        </button>
      )}
      <div className="flex-1 space-y-2 overflow-y-auto p-3" ref={listRef}>
        {comments.isLoading ? (
          <div className="text-sm text-ink-500">Loading comments…</div>
        ) : shown.length === 0 ? (
          <div className="py-8 text-center">
            <div className="text-sm text-ink-600">No comments yet</div>
            <div className="text-xs text-ink-400">Be the first to comment on this page</div>
          </div>
        ) : (
          shown.map((c) => (
            <div
              key={c.id}
              data-comment-id={c.id}
              {...(c.block_id ? { 'data-block-id': c.block_id } : {})}
              className="rounded-lg"
            >
              <CommentCard pageId={pageId} comment={c} />
            </div>
          ))
        )}
      </div>
    </aside>
  );
}
