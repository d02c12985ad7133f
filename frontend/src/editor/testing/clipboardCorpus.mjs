// The shared clipboard corpus (office clipboards and script vectors), read from beside the
// repository or from OMBRY_CORPUS; null where it is not to be had.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export function loadClipboardCorpus() {
  const dir = [process.env.OMBRY_CORPUS, path.resolve(here, '../../../../../shared/corpus'), '/work/shared/corpus']
    .filter(Boolean)
    .find((d) => fs.existsSync(path.join(d, 'xss-vectors.json')));
  if (!dir) return null;
  const vectors = JSON.parse(fs.readFileSync(path.join(dir, 'xss-vectors.json'), 'utf8'));
  const office = path.join(dir, 'paste-office');
  const clipboards = fs
    .readdirSync(office)
    .filter((f) => f.endsWith('.html'))
    .sort()
    .map((name) => ({ name, html: fs.readFileSync(path.join(office, name), 'utf8') }));
  return { dir, vectors, clipboards };
}
