// Builds third-party-notices.txt from the packages whose code ends up in the bundle.
// Plain JavaScript: it runs inside the Vite build on Node.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, sep } from 'node:path';

export const NOTICE_SEPARATOR = '-'.repeat(72);

/** The package roots (…/node_modules/<name> or …/node_modules/@scope/name) of bundled module ids. */
export function packageRootsOf(moduleIds) {
  const roots = new Set();
  const marker = `${sep}node_modules${sep}`;
  for (const raw of moduleIds) {
    const id = raw.replace(/^\0/, '').split('?')[0];
    const at = id.lastIndexOf(marker);
    if (at < 0) continue;
    const rest = id.slice(at + marker.length).split(sep);
    const depth = rest[0].startsWith('@') ? 2 : 1;
    if (rest.length <= depth) continue;
    roots.add(id.slice(0, at + marker.length) + rest.slice(0, depth).join(sep));
  }
  return roots;
}

const LICENSE_FILE = /^(licen[cs]e|copying)([.-][\w.-]*)?$/i;

export function readPackageNotice(root) {
  const manifestPath = join(root, 'package.json');
  if (!existsSync(manifestPath)) return null;
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
  if (typeof manifest.name !== 'string' || typeof manifest.version !== 'string') return null;
  const licenseFile = readdirSync(root).find((file) => LICENSE_FILE.test(file));
  return {
    name: manifest.name,
    version: manifest.version,
    license: licenseOf(manifest),
    homepage: homepageOf(manifest),
    licenseText: licenseFile ? readFileSync(join(root, licenseFile), 'utf8').trim() : null,
  };
}

function licenseOf(manifest) {
  const license = manifest.license;
  if (typeof license === 'string') return license;
  if (license && typeof license.type === 'string') return license.type;
  if (Array.isArray(manifest.licenses))
    return (
      manifest.licenses
        .map((l) => l.type ?? '')
        .filter(Boolean)
        .join(' OR ') || 'UNKNOWN'
    );
  return 'UNKNOWN';
}

function homepageOf(manifest) {
  const repo = manifest.repository;
  let url = typeof repo === 'string' ? repo : repo && typeof repo === 'object' ? String(repo.url ?? '') : '';
  if (!url && typeof manifest.homepage === 'string') url = manifest.homepage;
  url = url
    .replace(/^git\+/, '')
    .replace(/\.git$/, '')
    .replace(/^git:\/\//, 'https://')
    .replace(/^git@github\.com:/, 'https://github.com/');
  if (url.startsWith('github:')) url = `https://github.com/${url.slice(7)}`;
  if (/^[\w.-]+\/[\w.-]+$/.test(url)) url = `https://github.com/${url}`;
  return url || 'none';
}

/** Deduplicates roots that hold the same package version (nested copies). */
export function collectNotices(roots) {
  const byKey = new Map();
  for (const root of roots) {
    const notice = readPackageNotice(root);
    if (notice) byKey.set(`${notice.name}@${notice.version}`, notice);
  }
  return [...byKey.values()];
}

/** The notices file: title, preface, the generation line, then one block per package. */
export function renderNotices(productName, notices, generatedOn) {
  const sorted = [...notices].sort((a, b) =>
    a.name < b.name ? -1 : a.name > b.name ? 1 : a.version < b.version ? -1 : 1,
  );
  const head = [
    `${productName} - Third-party software notices`,
    '',
    `${productName} includes the open source software listed below. Each package remains under its own license, reproduced in full where the package ships a license file.`,
    '',
    `Generated on ${generatedOn}. Total packages: ${sorted.length}.`,
  ].join('\n');
  const blocks = sorted.map((n) =>
    [
      `${n.name}@${n.version}`,
      `License: ${n.license}`,
      `Homepage: ${n.homepage}`,
      ...(n.licenseText ? ['', n.licenseText] : []),
    ].join('\n'),
  );
  return [head, ...blocks].join(`\n${NOTICE_SEPARATOR}\n`) + '\n';
}
