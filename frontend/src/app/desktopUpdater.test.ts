import { afterEach, describe, expect, it, vi } from 'vitest';
import { checkAndInstall, resetDesktopUpdaterForTests, runDesktopUpdater, type UpdaterPort } from './desktopUpdater';

function port(over: Partial<UpdaterPort> = {}) {
  const calls: string[] = [];
  const p: UpdaterPort = {
    check: async () => {
      calls.push('check');
      return { version: '0.2.0', date: '2026-12-16' };
    },
    install: async () => {
      calls.push('install');
    },
    relaunch: async () => {
      calls.push('relaunch');
    },
    ...over,
  };
  return { p, calls };
}

describe('desktop updater', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    resetDesktopUpdaterForTests();
  });

  it('installs and relaunches when an update exists, logging it', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const { p, calls } = port();
    await checkAndInstall(p);
    expect(calls).toEqual(['check', 'install', 'relaunch']);
    expect(info).toHaveBeenCalledWith('[DesktopUpdater] update available: 0.2.0 (current date: 2026-12-16)');
  });

  it('does nothing without an update and only warns on failure', async () => {
    const none = port({ check: async () => null });
    await checkAndInstall(none.p);
    expect(none.calls).toEqual([]);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = port({ install: () => Promise.reject(new Error('signature does not match')) });
    await expect(checkAndInstall(failing.p)).resolves.toBeUndefined();
    expect(failing.calls).toEqual(['check']);
    expect(warn).toHaveBeenCalledWith('[DesktopUpdater] update check error:', expect.any(Error));
  });

  it('runs once per load', async () => {
    const { p, calls } = port({ check: async () => (calls.push('check'), null) });
    await runDesktopUpdater(p);
    await runDesktopUpdater(p);
    expect(calls).toEqual(['check']);
  });
});
