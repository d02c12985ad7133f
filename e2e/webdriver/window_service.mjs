// The development service that a window suite's program talks to: a fresh service in a throw-away
// data directory, reached by the window through the service proxy (the window keeps the address
// it was built with), and the sign-in through the real form.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevservice } from '../support/stack.mjs';
import { startServiceProxy } from './service_proxy.mjs';
import { waitFor } from './webdriver.mjs';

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
