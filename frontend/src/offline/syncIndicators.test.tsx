import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { setupI18n } from '../i18n';
import { setBridge } from '../native/bridge';
import { createConnectivityMonitor, type ConnectivityMonitor } from './connectivityMonitor';
import { OfflineBanner } from './OfflineBanner';
import { SyncBadge } from './SyncBadge';
import { badgeOnMonitor, badgeOnSyncStatus, type BadgeState } from './syncIndicators';
import { fakeBridge } from './testing/fakes';
import type { SyncStatusPayload } from './syncTypes';

function fakeMonitor(initial: boolean) {
  let online = initial;
  const subs = new Set<(o: boolean) => void>();
  const monitor: ConnectivityMonitor = {
    isOnline: () => online,
    subscribe: (fn) => {
      subs.add(fn);
      return () => subs.delete(fn);
    },
    start: () => {},
    check: async () => {},
  };
  const set = (value: boolean) =>
    act(() => {
      online = value;
      subs.forEach((fn) => fn(value));
    });
  return { monitor, set };
}

beforeAll(() => {
  setupI18n();
});
afterEach(() => {
  cleanup();
  setBridge(null);
});

describe('sync badge', () => {
  it.each<[SyncStatusPayload, string, string]>([
    [{ status: 'synced', pending: 0 }, 'All synced', 'green'],
    [{ status: 'syncing', pending: 4 }, '4 changes syncing...', 'amber'],
    [{ status: 'offline', pending: 0 }, 'Offline', 'grey'],
    [{ status: 'offline', pending: 3 }, 'Offline (3 pending)', 'grey'],
    [{ status: 'error', pending: 1 }, 'Sync error', 'red'],
  ])('%j shows "%s" with a %s dot', (payload, label, colour) => {
    const bridge = fakeBridge();
    setBridge(bridge);
    render(<SyncBadge monitor={fakeMonitor(true).monitor} />);
    act(() => bridge.emit('sync-status', payload));
    expect(screen.getByTitle(label)).toBeTruthy();
    expect(screen.getByTestId('sync-dot').dataset.colour).toBe(colour);
  });

  it.each<[BadgeState, boolean, BadgeState]>([
    [{ status: 'synced', pending: 0 }, false, { status: 'offline', pending: 0 }],
    [{ status: 'offline', pending: 2 }, true, { status: 'syncing', pending: 2 }],
    [{ status: 'offline', pending: 0 }, true, { status: 'synced', pending: 0 }],
    [{ status: 'syncing', pending: 2 }, false, { status: 'syncing', pending: 2 }],
    [{ status: 'error', pending: 1 }, true, { status: 'syncing', pending: 1 }],
  ])('monitor change %j online=%s -> %j', (state, online, expected) => {
    expect(badgeOnMonitor(state, online)).toEqual(expected);
  });

  it.each<[BadgeState, SyncStatusPayload, boolean]>([
    [{ status: 'offline', pending: 3 }, { status: 'offline', pending: 3 }, true],
    [{ status: 'offline', pending: 3 }, { status: 'offline', pending: 2 }, false],
    [{ status: 'synced', pending: 0 }, { status: 'error', pending: 0 }, false],
  ])('engine report on %j: %j keeps the same state: %s', (state, payload, kept) => {
    const next = badgeOnSyncStatus(state, payload);
    expect(next).toEqual(payload);
    expect(next === state).toBe(kept);
  });

  it('starts offline when the monitor says so; the panel explains and Retry asks for a replay', () => {
    const bridge = fakeBridge();
    setBridge(bridge);
    const requests: unknown[] = [];
    bridge.listen('sync-replay-request', (p) => requests.push(p));
    render(<SyncBadge monitor={fakeMonitor(false).monitor} />);
    fireEvent.click(screen.getByTitle('Offline'));
    expect(screen.queryByTestId('sync-detail')).toBeNull();
    fireEvent.click(screen.getByTitle('Offline'));
    act(() => bridge.emit('sync-status', { status: 'error', pending: 2 }));
    fireEvent.click(screen.getByTitle('Sync error'));
    expect(screen.getByText('2 changes waiting to sync')).toBeTruthy();
    fireEvent.click(screen.getByText('Retry'));
    expect(requests).toEqual([2]);
  });
});

describe('offline banner', () => {
  it('shows while offline, stays closed until the next change to offline', () => {
    const { monitor, set } = fakeMonitor(true);
    render(<OfflineBanner monitor={monitor} />);
    const text = 'You are offline. Changes will sync automatically when you reconnect.';
    expect(screen.queryByText(text)).toBeNull();
    set(false);
    expect(screen.getByRole('status').getAttribute('aria-live')).toBe('polite');
    fireEvent.click(screen.getByLabelText('Close'));
    expect(screen.queryByText(text)).toBeNull();
    set(false);
    expect(screen.queryByText(text)).toBeNull();
    set(true);
    set(false);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe('badge and banner', () => {
  it('catch a change that comes between the first render and their subscription', () => {
    // The start-up check answers "unreachable" after the first render read the flag.
    const racing = (): ConnectivityMonitor => {
      let reads = 0;
      return { ...fakeMonitor(true).monitor, isOnline: () => reads++ === 0 };
    };
    setBridge(fakeBridge());
    render(
      <>
        <SyncBadge monitor={racing()} />
        <OfflineBanner monitor={racing()} />
      </>,
    );
    expect(screen.getByTestId('sync-dot').dataset.colour).toBe('grey');
    expect(screen.getByText('You are offline. Changes will sync automatically when you reconnect.')).toBeTruthy();
  });
});

describe('connectivity monitor', () => {
  it('follows the reachability check, tells subscribers only of changes, and falls back on the network flag', async () => {
    const bridge = fakeBridge({ check_server_reachable: () => false });
    setBridge(bridge);
    const monitor = createConnectivityMonitor();
    const seen: boolean[] = [];
    monitor.subscribe((o) => seen.push(o));
    await monitor.check('http://svc.test');
    await monitor.check('http://svc.test');
    expect(bridge.calls[0].args).toEqual({ server_url: 'http://svc.test' });
    bridge.handlers.check_server_reachable = () => {
      throw 'boom';
    };
    await monitor.check('http://svc.test');
    const onLine = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await monitor.check('http://svc.test');
    onLine.mockRestore();
    expect(seen).toEqual([false, true, false]);
    expect(bridge.calls).toHaveLength(3);
  });
});
