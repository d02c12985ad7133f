// The bell with its unread badge and the notifications pop-up.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { AtSign, Bell, CheckCheck, Link2, Mail, MessageSquare, Trash2, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../api/client';
import type { AppNotification, NotificationType } from '../api/types';
import { queryKeys } from '../app/queryClient';
import { useNotificationCountStore } from './notificationCountStore';
import { useShortcut } from './shortcutDispatcher';
import { notificationAge, unreadBadge } from './sidebarRules';

const NOTIFICATIONS_STALE_MS = 10_000;
const GAP_PX = 8;

const MARKS: Record<NotificationType, JSX.Element> = {
  comment: <MessageSquare size={14} />,
  comment_reply: <MessageSquare size={14} />,
  mention: <AtSign size={14} />,
  share: <Link2 size={14} />,
  invitation: <Mail size={14} />,
};

/** Where a notification leads, or null when it names no page. */
export function notificationTarget(
  n: Pick<AppNotification, 'type' | 'page_id' | 'comment_id' | 'actor_id'>,
): string | null {
  if (!n.page_id) return null;
  const base = `/app/page/${encodeURIComponent(n.page_id)}`;
  const commentLike = n.type === 'comment' || n.type === 'comment_reply' || n.type === 'mention';
  if (commentLike && n.comment_id) return `${base}?openComment=${encodeURIComponent(n.comment_id)}`;
  if (n.type === 'mention' && n.actor_id) return `${base}?highlightMention=${encodeURIComponent(n.actor_id)}`;
  return base;
}

export function NotificationsBell() {
  const { t } = useTranslation('common');
  const qc = useQueryClient();
  const navigate = useNavigate();
  const unread = useNotificationCountStore((s) => s.unreadCount);
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<{ left: number; bottom: number } | null>(null);
  const bell = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const list = useQuery({
    queryKey: queryKeys.notifications(),
    queryFn: () => apiClient.listNotifications(),
    enabled: open,
    staleTime: NOTIFICATIONS_STALE_MS,
  });

  useShortcut('closeNotifications', () => setOpen(false), open);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!popover.current?.contains(target) && !bell.current?.contains(target)) setOpen(false);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [open]);

  const toggle = () => {
    const rect = bell.current?.getBoundingClientRect();
    if (rect) setAnchor({ left: rect.right + GAP_PX, bottom: window.innerHeight - rect.top + GAP_PX });
    setOpen((o) => !o);
  };
  const refresh = () => {
    void qc.invalidateQueries({ queryKey: queryKeys.notifications() });
    void useNotificationCountStore.getState().fetchCount();
  };
  const items = list.data ?? [];
  const unreadInList = items.filter((n) => !n.read_at).length;

  const openOne = (n: AppNotification) => {
    if (!n.read_at) void apiClient.markNotificationRead(n.id).then(refresh, () => undefined);
    setOpen(false);
    const to = notificationTarget(n);
    if (to) navigate(to);
  };
  const age = (n: AppNotification) => {
    const { key, count } = notificationAge(n.created_at);
    return t(`notifications.timeAgo.${key}`, { count });
  };

  return (
    <>
      <button
        ref={bell}
        type="button"
        title={t('notifications.title')}
        aria-label={t('notifications.title')}
        onClick={toggle}
        className="relative flex h-8 w-8 items-center justify-center rounded-md text-ink-500 hover:bg-ink-100"
        data-testid="bell"
      >
        <Bell size={16} />
        {unread > 0 && (
          <span
            className="absolute -right-1 -top-0.5 min-w-[16px] rounded-full bg-red-500 px-1 text-center text-[9px] font-semibold leading-4 text-white"
            data-testid="unread-badge"
          >
            {unreadBadge(unread)}
          </span>
        )}
      </button>
      {open && anchor && (
        <div
          ref={popover}
          style={{ left: anchor.left, bottom: anchor.bottom }}
          className="fixed z-50 flex max-h-[70vh] w-80 flex-col rounded-xl border border-ink-150 bg-white shadow-elevated"
          data-testid="notifications"
        >
          <div className="flex items-center gap-2 border-b border-ink-100 px-3 py-2">
            <span className="text-sm font-semibold text-ink-800">{t('notifications.title')}</span>
            {unreadInList > 0 && (
              <span className="rounded-full bg-indigo-100 px-1.5 text-[10px] font-semibold text-indigo-700">
                {unreadInList}
              </span>
            )}
            <span className="flex-1" />
            {unreadInList > 0 && (
              <button
                type="button"
                title={t('notifications.markAllRead')}
                onClick={() =>
                  void apiClient.markAllNotificationsRead().then(
                    () => {
                      void qc.invalidateQueries({ queryKey: queryKeys.notifications() });
                      useNotificationCountStore.getState().reset();
                    },
                    () => undefined,
                  )
                }
                className="flex items-center gap-1 rounded px-1.5 py-0.5 text-xs text-ink-500 hover:bg-ink-100"
              >
                <CheckCheck size={12} />
                {t('notifications.markAll')}
              </button>
            )}
            {items.length > 0 && (
              <button
                type="button"
                title={t('notifications.clearAll')}
                onClick={() =>
                  void apiClient.clearAllNotifications().then(
                    () => {
                      void qc.invalidateQueries({ queryKey: queryKeys.notifications() });
                      useNotificationCountStore.getState().reset();
                    },
                    () => undefined,
                  )
                }
                className="flex items-center gap-1 rounded px-1.5 py-0.5 text-xs text-ink-500 hover:bg-ink-100"
              >
                <Trash2 size={12} />
                {t('notifications.clearAllShort')}
              </button>
            )}
          </div>
          <div className="custom-scroll min-h-0 flex-1 overflow-y-auto p-1">
            {list.isLoading ? (
              <p className="py-6 text-center text-sm text-ink-400">{t('notifications.loading')}</p>
            ) : items.length === 0 ? (
              <p className="py-6 text-center text-sm text-ink-400">{t('notifications.allCaughtUp')}</p>
            ) : (
              items.map((n) => (
                <div
                  key={n.id}
                  role="button"
                  tabIndex={0}
                  onClick={() => openOne(n)}
                  className="group flex cursor-pointer gap-2 rounded-lg px-2 py-2 hover:bg-ink-50"
                >
                  <span className="mt-0.5 text-ink-400">{MARKS[n.type] ?? <Bell size={14} />}</span>
                  <span className="min-w-0 flex-1">
                    <span
                      className={`block truncate text-sm ${n.read_at ? 'text-ink-700' : 'font-semibold text-ink-900'}`}
                    >
                      {n.title}
                    </span>
                    <span className="block truncate text-xs text-ink-500">{n.body}</span>
                    <span className="block text-[11px] text-ink-400">{age(n)}</span>
                  </span>
                  {!n.read_at && <span className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-indigo-500" />}
                  <button
                    type="button"
                    title={t('notifications.dismiss')}
                    aria-label={t('notifications.dismiss')}
                    onClick={(e) => {
                      e.stopPropagation();
                      void apiClient.deleteNotification(n.id).then(refresh, () => undefined);
                    }}
                    className="self-start rounded p-0.5 text-ink-300 opacity-0 hover:bg-ink-200 hover:text-ink-600 group-hover:opacity-100"
                  >
                    <X size={12} />
                  </button>
                </div>
              ))
            )}
          </div>
        </div>
      )}
    </>
  );
}
