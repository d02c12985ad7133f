// Installs a new release of the program at start, silently: check the feed, download and install
// (the native side verifies the package's signature first), then restart. Failures only log.
import { invoke, isDesktop } from '../native/bridge';

export interface UpdateInfo {
  version: string;
  date: string;
  notes?: string;
}

export interface UpdaterPort {
  check(): Promise<UpdateInfo | null>;
  install(): Promise<void>;
  relaunch(): Promise<void>;
}

const nativeUpdater: UpdaterPort = {
  check: () => invoke<UpdateInfo | null>('updater.check'),
  install: () => invoke<void>('updater.install'),
  relaunch: () => invoke<void>('process.restart'),
};

let started = false;

/** Runs once per load of the web application; a second call does nothing. */
export function runDesktopUpdater(port: UpdaterPort = nativeUpdater): Promise<void> {
  if (started || (port === nativeUpdater && !isDesktop())) return Promise.resolve();
  started = true;
  return checkAndInstall(port);
}

export async function checkAndInstall(port: UpdaterPort): Promise<void> {
  try {
    const update = await port.check();
    if (!update) return;
    console.info(`[DesktopUpdater] update available: ${update.version} (current date: ${update.date})`);
    await port.install();
    await port.relaunch();
  } catch (error) {
    console.warn('[DesktopUpdater] update check error:', error);
  }
}

/** For tests: lets runDesktopUpdater run again. */
export function resetDesktopUpdaterForTests(): void {
  started = false;
}
