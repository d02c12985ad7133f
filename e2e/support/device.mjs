// Devices of one test: each a whole client of its own on one shared development service, as two
// computers of the same user are: its own devhost (and so its own ombry.db and sync queue and
// engine), its own browser profile (storage, IndexedDB) and its own connection to the service
// (support/link.mjs), which the test cuts and restores without touching the device's local side.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, routeToService, startDevhost, startDevservice } from './stack.mjs';
import { startLink } from './link.mjs';

/** A device named `name` under `root`, reaching the service at `serviceUrl` through its own link. */
export async function startDevice(root, name, serviceUrl) {
  const dir = join(root, name);
  for (const sub of ['devhost', 'browser']) mkdirSync(join(dir, sub), { recursive: true });
  const device = { name, link: null, devhost: null, context: null, page: null };
  device.stop = async () => {
    await device.context?.close().catch(() => {});
    await device.devhost?.stop();
    await device.link?.stop();
  };
  try {
    device.link = await startLink(serviceUrl);
    device.devhost = await startDevhost(join(dir, 'devhost'), device.link.url);
    device.context = await launchBrowser(join(dir, 'browser'), device.link.url);
    await routeToService(device.context, () => device.link.url);
    device.page = device.context.pages()[0] ?? (await device.context.newPage());
  } catch (error) {
    await device.stop();
    throw error;
  }
  /** The device loses its connection to the service (only this device). */
  device.goOffline = () => device.link.cut();
  device.goOnline = () => device.link.restore();
  return device;
}

/**
 * The development service and the named devices on it. `addDevice` starts another one later (a
 * fresh browser that has never seen the data, say); everything stops with `stop`.
 */
export async function startDevices(names) {
  const root = mkdtempSync(join(tmpdir(), 'ombry-e2e-devices-'));
  mkdirSync(join(root, 'service'), { recursive: true });
  const world = { root, service: null, devices: {}, extra: [] };
  world.stop = async () => {
    for (const device of [...Object.values(world.devices), ...world.extra]) await device.stop().catch(() => {});
    await world.service?.stop();
    rmSync(root, { recursive: true, force: true, maxRetries: 5 });
  };
  world.addDevice = async (name) => {
    const device = await startDevice(root, name, world.service.url);
    world.extra.push(device);
    return device;
  };
  try {
    world.service = await startDevservice(join(root, 'service'));
    for (const name of names) world.devices[name] = await startDevice(root, name, world.service.url);
  } catch (error) {
    await world.stop();
    throw error;
  }
  return world;
}
