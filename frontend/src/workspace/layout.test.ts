import { afterEach, describe, expect, it, vi } from 'vitest';
import { editedAgo, frameShortcut, mergeChanges } from './layoutRules';
import type { AppNotification } from '../api/types';
import { notificationTarget } from './NotificationsBell';
import { unreadSource, useNotificationCountStore } from './notificationCountStore';

const key = (k: Partial<KeyboardEvent>) => ({ key: '', code: '', ctrlKey: false, metaKey: false, altKey: false, ...k });

describe('frame shortcuts', () => {
  it.each([
    [key({ key: '\\', ctrlKey: true }), 'toggleSidebar'],
    [key({ key: '\\', metaKey: true }), 'toggleSidebar'],
    [key({ key: '.', ctrlKey: true }), 'toggleShortcuts'],
    [key({ key: '>', code: 'Period', ctrlKey: true }), 'toggleShortcuts'],
    [key({ key: '.', metaKey: true }), 'toggleShortcuts'],
    [key({ key: '.' }), null],
    [key({ key: 'k', ctrlKey: true }), null],
  ])('%o', (e, result) => expect(frameShortcut(e)).toBe(result));
});

describe('peek panel', () => {
  it('merges changes, later values winning', () => {
    expect(mergeChanges(mergeChanges({ title: 'a' }, { content: { type: 'doc' } }), { title: 'b' })).toEqual({
      title: 'b',
      content: { type: 'doc' },
    });
  });

  const now = Date.parse('2026-12-16T12:00:00Z');
  it.each([
    [20_000, 'Just now'],
    [5 * 60_000, '5m ago'],
    [3 * 3_600_000, '3h ago'],
    [6 * 86_400_000, '6d ago'],
  ])('%d ms ago reads %s', (age, text) => expect(editedAgo(new Date(now - age).toISOString(), now)).toBe(text));

  it('shows a date from a week on', () => {
    expect(editedAgo('2026-12-08T12:00:00Z', now, 'en-US')).toBe('Dec 8');
  });
});

describe('notificationCountStore', () => {
  afterEach(() => {
    useNotificationCountStore.getState().stopPolling();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('polls once per application, keeps the last count on failure and stops at zero', async () => {
    vi.useFakeTimers();
    const count = vi.spyOn(unreadSource, 'count').mockResolvedValue({ count: 150 });
    const store = useNotificationCountStore.getState();
    store.startPolling();
    store.startPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(count).toHaveBeenCalledTimes(1);
    expect(useNotificationCountStore.getState().unreadCount).toBe(150);
    count.mockRejectedValueOnce(new Error('down'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(count).toHaveBeenCalledTimes(2);
    expect(useNotificationCountStore.getState().unreadCount).toBe(150);
    store.decrement();
    expect(useNotificationCountStore.getState().unreadCount).toBe(149);
    store.stopPolling();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(count).toHaveBeenCalledTimes(2);
    expect(useNotificationCountStore.getState()).toMatchObject({ unreadCount: 0, isPolling: false });
    store.decrement();
    expect(useNotificationCountStore.getState().unreadCount).toBe(0);
  });
});

describe('notificationTarget', () => {
  const n = (
    type: AppNotification['type'],
    page_id: string | null,
    comment_id: string | null = null,
    actor_id: string | null = null,
  ) => ({ type, page_id, comment_id, actor_id });
  it.each([
    [n('comment', 'p', 'c'), '/app/page/p?openComment=c'],
    [n('comment_reply', 'p', 'c'), '/app/page/p?openComment=c'],
    [n('mention', 'p', 'c', 'u'), '/app/page/p?openComment=c'],
    [n('mention', 'p', null, 'u'), '/app/page/p?highlightMention=u'],
    [n('share', 'a/b', 'c'), '/app/page/a%2Fb'],
    [n('invitation', null), null],
  ])('%o', (notification, target) => expect(notificationTarget(notification)).toBe(target));
});
