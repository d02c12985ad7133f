// The development service that a window suite's program talks to: a fresh service in a throw-away
// data directory, reached by the window through the service proxy (the window keeps the address
// it was built with), the sign-in through the real form, and a program window started on it and
// signed in that way.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevservice } from '../support/stack.mjs';
import { startServiceProxy } from './service_proxy.mjs';
import { Session, childPids, makeHome, startDriver, waitFor } from './webdriver.mjs';

/** Starts the service and its proxy; `env` goes into the program's environment; `stop()` ends
 * both and removes the service's data. */
export async function startWindowService(prefix) {
  const dir = mkdtempSync(join(tmpdir(), `ombry-wd-${prefix}-`));
  let service;
  let proxy;
  const stop = async () => {
    await proxy?.stop();
    await service?.stop();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    service = await startDevservice(dir);
    proxy = await startServiceProxy(service.url);
  } catch (error) {
    await stop();
    throw error;
  }
  // The program's own reachability check asks the built address as well (from the native side,
  // which the web view's proxy does not cover): through the same proxy it finds this service, so
  // the window counts as online while the service answers. The engine's own address stays direct.
  const env = { http_proxy: proxy.url, no_proxy: '127.0.0.1' };
  return { url: service.url, proxy, env, stop };
}

const FORM = '[data-testid="login-form"]';

/** Signs in through the sign-in form, as a user types it; the caller waits for what follows. */
export async function signInThroughForm(session, email, password, timeout) {
  await waitFor(
    'the sign-in form',
    () => session.execute(`return !!document.querySelector('${FORM} input[name="email"]')`),
    timeout,
  );
  await session.type(await session.find(`${FORM} input[name="email"]`), email);
  await session.type(await session.find(`${FORM} input[name="password"]`), password);
  await session.click(await session.find(`${FORM} button[type="submit"]`));
}

/**
 * Starts the program `binary` in a home of its own, talking to `service` (its engine with 300 ms
 * pauses), and signs in through the form until the signed-in frame shows. Gives `home`, `driver`,
 * `session` and the program's `pid`; the caller ends the session, stops the driver and removes the
 * home. Whatever was started is stopped again when a step fails.
 */
export async function openSignedInWindow(binary, service, email, password) {
  const home = makeHome();
  let driver;
  let session;
  try {
    driver = await startDriver({ ...home.env, ...service.env });
    session = await Session.create(driver.base, binary, ['--sync-api-url', service.url, '--sync-pause-ms', '300'], {
      proxy: service.proxy.capability,
    });
    const [pid] = childPids(driver.pid);
    await session.navigate('ombry://localhost/login');
    await signInThroughForm(session, email, password);
    await waitFor('the signed-in frame', () =>
      session.execute(`return !!document.querySelector('[data-testid="sidebar"]')`),
    );
    return { home, driver, session, pid };
  } catch (error) {
    await session?.end().catch(() => {});
    await driver?.stop();
    await home.removeWhenReleased();
    throw error;
  }
}
