// Build-time assets of the embedded web application: version.json, the third-party notices of
// the packages actually bundled, and brotli/gzip copies of the larger files.
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { collectNotices, packageRootsOf, renderNotices } from './notices.mjs';

const COMPRESSIBLE = /\.(js|mjs|css|html|txt|json|svg|ttf|ico)$/;

/** @param {{ productName: string, version: string, compressThreshold?: number }} options */
export function embeddedAssets(options) {
  const threshold = options.compressThreshold ?? 10 * 1024;
  let outDir = 'dist';
  return {
    name: 'ombry-embedded-assets',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    generateBundle(_output, bundle) {
      const moduleIds = [];
      for (const item of Object.values(bundle)) {
        if (item.type === 'chunk') moduleIds.push(...Object.keys(item.modules), ...(item.moduleIds ?? []));
      }
      const notices = collectNotices(packageRootsOf(moduleIds));
      const today = new Date().toISOString().slice(0, 10);
      this.emitFile({
        type: 'asset',
        fileName: 'third-party-notices.txt',
        source: renderNotices(options.productName, notices, today),
      });
      this.emitFile({
        type: 'asset',
        fileName: 'version.json',
        source: `${JSON.stringify({ version: options.version })}\n`,
      });
    },
    closeBundle() {
      for (const file of listFiles(outDir)) {
        if (!COMPRESSIBLE.test(file) || statSync(file).size < threshold) continue;
        const data = readFileSync(file);
        writeFileSync(`${file}.br`, brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }));
        writeFileSync(`${file}.gz`, gzipSync(data, { level: 9 }));
      }
    },
  };
}

function listFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return listFiles(path);
    return /\.(br|gz)$/.test(entry.name) ? [] : [path];
  });
}
