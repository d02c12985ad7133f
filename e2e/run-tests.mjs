// The project's end-to-end suites: the browser tests (headless Chromium on ombry-devhost and the
// development service, one stack per test file) and the real-window scenarios (ombry-desktop-test under
// WebKitWebDriver, inside Xvfb when there is no display). Failure screenshots go to e2e/out/.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, 'out');
rmSync(out, { recursive: true, force: true });

const filesIn = (dir, suffix) =>
  readdirSync(join(here, dir))
    .filter((f) => f.endsWith(suffix))
    .sort()
    .map((f) => join(here, dir, f));

function run(label, command, args, env = {}) {
  console.log(`== ${label}`);
  const result = spawnSync(command, args, { stdio: 'inherit', env: { ...process.env, ...env } });
  if (result.error) console.error(result.error.message);
  return result.status === 0;
}

// The browser tests start the development service from its build output; bring it up to date.
const serviceBuilt = run('development service build', process.execPath, [
  join(here, '..', 'devservice', 'tools', 'ensure_built.mjs'),
]);

let ok =
  serviceBuilt &&
  run('browser tests', process.execPath, ['--test', '--test-concurrency=2', ...filesIn('browser', '.test.mjs')]);

// The window suites the shell's ctest run does not already cover.
const windowSuites = filesIn('webdriver', '.window.mjs');
if (windowSuites.length > 0) {
  const desktop = process.env.OMBRY_DESKTOP ?? join(here, '..', 'build/desktop/native/ombry-desktop-test');
  const nodeTest = [process.execPath, '--test', '--test-concurrency=1', ...windowSuites];
  const [command, ...args] = process.env.DISPLAY
    ? nodeTest
    : ['xvfb-run', '-a', '-s', '-screen 0 1600x1200x24', ...nodeTest];
  ok = run('real-window scenarios', command, args, { OMBRY_DESKTOP: desktop }) && ok;
}

if (existsSync(out)) {
  for (const file of readdirSync(out)) console.log(`e2e artefact: ${join(out, file)}`);
}
process.exit(ok ? 0 : 1);
