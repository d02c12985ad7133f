// One comment thread of the comments panel, and the form that posts comments and replies.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Send, Trash2 } from 'lucide-react';
import { apiClient, type Comment } from '../../api';
import { toast, useAuthStore } from '../../stores';
import { commentAge, initialOf } from './panelRules';

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

export function CommentForm({
  pageId,
  parentId = null,
  placeholder = 'Add a comment…',
  autoFocus = false,
  onSent,
}: {
  pageId: string;
  parentId?: string | null;
  placeholder?: string;
  autoFocus?: boolean;
  onSent?(): void;
}) {
  const queryClient = useQueryClient();
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const send = async () => {
    const content = text.trim();
    if (!content || sending) return;
    setSending(true);
    try {
      await apiClient.createComment(pageId, { content, parent_id: parentId, block_id: null });
      setText('');
      await queryClient.invalidateQueries({ queryKey: ['comments', pageId] });
      onSent?.();
    } catch (error) {
      toast.error(errorText(error, 'Failed to post comment'));
    } finally {
      setSending(false);
    }
  };
  return (
    <div className="flex items-end gap-1" data-testid="comment-form">
      <textarea
        rows={2}
        className="min-w-0 flex-1 resize-none rounded border border-ink-200 px-2 py-1 text-sm focus:border-ink-400 focus:outline-none"
        placeholder={placeholder}
        value={text}
        autoFocus={autoFocus}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            void send();
          }
        }}
      />
      <button
        type="button"
        className="rounded p-1.5 text-ink-500 hover:bg-ink-100 disabled:opacity-40"
        title="Send (Ctrl+Enter)"
        disabled={sending || !text.trim()}
        onClick={() => void send()}
      >
        <Send size={14} />
      </button>
    </div>
  );
}

function Badge({ name }: { name: string }) {
  return (
    <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-ink-150 text-xs font-medium text-ink-700">
      {initialOf(name)}
    </span>
  );
}

/** Edit in place: Save with the trimmed text, Cancel puts the text back. */
function useEditing(pageId: string, comment: Comment, failure: string) {
  const queryClient = useQueryClient();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(comment.content);
  const save = async () => {
    const content = text.trim();
    if (!content) return;
    try {
      await apiClient.updateComment(pageId, comment.id, content);
      setEditing(false);
      await queryClient.invalidateQueries({ queryKey: ['comments', pageId] });
    } catch {
      toast.error(failure);
    }
  };
  const cancel = () => {
    setText(comment.content);
    setEditing(false);
  };
  return { editing, setEditing, text, setText, save, cancel };
}

function EditBox({ edit }: { edit: ReturnType<typeof useEditing> }) {
  return (
    <div>
      <textarea
        className="w-full rounded border border-ink-200 px-2 py-1 text-sm"
        rows={2}
        value={edit.text}
        onChange={(e) => edit.setText(e.target.value)}
        data-testid="comment-edit-text"
      />
      <div className="flex gap-2 text-xs">
        <button
          type="button"
          className="text-ink-800 disabled:opacity-40"
          disabled={!edit.text.trim()}
          onClick={() => void edit.save()}
        >
          Save
        </button>
        <button type="button" className="text-ink-500" onClick={edit.cancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}

function Reply({ pageId, reply, mine }: { pageId: string; reply: Comment; mine: boolean }) {
  const queryClient = useQueryClient();
  const edit = useEditing(pageId, reply, 'Failed to update reply');
  const remove = async () => {
    try {
      await apiClient.deleteComment(pageId, reply.id);
      await queryClient.invalidateQueries({ queryKey: ['comments', pageId] });
    } catch {
      toast.error('Failed to delete reply');
    }
  };
  return (
    <div className="mt-2 flex gap-2 pl-2" data-testid="comment-reply">
      <Badge name={reply.author_name} />
      <div className="min-w-0 flex-1">
        <div className="text-xs">
          <span className="font-medium text-ink-800">{reply.author_name}</span>{' '}
          <span className="text-ink-400">{commentAge(reply.created_at, Date.now())}</span>
        </div>
        {edit.editing ? (
          <EditBox edit={edit} />
        ) : (
          <div className="whitespace-pre-wrap text-sm text-ink-700">{reply.content}</div>
        )}
        {mine && !edit.editing && (
          <div className="text-xs text-ink-500">
            <button type="button" onClick={() => edit.setEditing(true)}>
              Edit
            </button>{' '}
            ·{' '}
            <button type="button" onClick={() => void remove()}>
              Delete
            </button>
          </div>
        )}
      </div>
    </div>
  );
}

export function CommentCard({ pageId, comment }: { pageId: string; comment: Comment }) {
  const queryClient = useQueryClient();
  const userId = useAuthStore((s) => s.user?.id);
  const mine = userId === comment.author_id;
  const resolved = !!comment.resolved_at;
  const edit = useEditing(pageId, comment, 'Failed to update comment');
  const [replying, setReplying] = useState(false);
  const reload = () => queryClient.invalidateQueries({ queryKey: ['comments', pageId] });

  const act = async (run: () => Promise<void>, failure: string) => {
    try {
      await run();
      await reload();
    } catch {
      toast.error(failure);
    }
  };

  return (
    <div
      className={`rounded-lg border border-ink-100 p-2 ${resolved ? 'opacity-60' : ''}`}
      data-testid="comment-card"
      data-resolved={resolved ? 'true' : 'false'}
    >
      <div className="flex gap-2">
        <Badge name={comment.author_name} />
        <div className="min-w-0 flex-1">
          <div className="text-xs">
            <span className="font-medium text-ink-800">{comment.author_name}</span>
            {comment.block_id && <span className="text-ink-400"> block comment</span>}
            <span className="text-ink-400"> {commentAge(comment.created_at, Date.now())}</span>
          </div>
          {edit.editing ? (
            <EditBox edit={edit} />
          ) : (
            <div className="whitespace-pre-wrap text-sm text-ink-700" data-testid="comment-content">
              {comment.content}
            </div>
          )}
          {!edit.editing && (
            <div className="mt-1 flex items-center gap-2 text-xs text-ink-500">
              <button
                type="button"
                title={resolved ? 'Unresolve' : 'Resolve'}
                onClick={() =>
                  void act(
                    () =>
                      resolved
                        ? apiClient.unresolveComment(pageId, comment.id)
                        : apiClient.resolveComment(pageId, comment.id),
                    'Failed to update comment',
                  )
                }
                data-testid="comment-resolve"
              >
                {resolved ? 'Resolved' : 'Resolve'}
              </button>
              {!resolved && (
                <button type="button" onClick={() => setReplying((r) => !r)} data-testid="comment-reply-toggle">
                  Reply
                </button>
              )}
              {mine && (
                <button type="button" onClick={() => edit.setEditing(true)} data-testid="comment-edit">
                  Edit
                </button>
              )}
              {mine && (
                <button
                  type="button"
                  aria-label="Delete"
                  onClick={() =>
                    void act(() => apiClient.deleteComment(pageId, comment.id), 'Failed to delete comment')
                  }
                >
                  <Trash2 size={12} />
                </button>
              )}
            </div>
          )}
          {(comment.replies ?? []).map((r) => (
            <Reply key={r.id} pageId={pageId} reply={r} mine={userId === r.author_id} />
          ))}
          {replying && (
            <div className="mt-2">
              <CommentForm
                pageId={pageId}
                parentId={comment.id}
                placeholder={`Reply to ${comment.author_name}…`}
                autoFocus
                onSent={() => setReplying(false)}
              />
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

/** Scrolls an element to the centre and restarts its blink. */
export function useBlink() {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  return useCallback((el: HTMLElement) => {
    el.scrollIntoView({ behavior: 'smooth', block: 'center' });
    el.classList.remove('blink-highlight');
    void el.offsetWidth;
    el.classList.add('blink-highlight');
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => el.classList.remove('blink-highlight'), 2200);
  }, []);
}
