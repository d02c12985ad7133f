import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { embeddedAssets } from './build/assetsPlugin.mjs';
import pkg from './package.json' with { type: 'json' };

// The shared libraries that every screen needs, as separate bundles preloaded by index.html.
const SHARED_BUNDLES: Array<[string, RegExp]> = [
  ['vendor-react', /node_modules\/(react|react-dom|scheduler)\//],
  ['vendor-router', /node_modules\/(react-router|react-router-dom|@remix-run)\//],
  ['vendor-state', /node_modules\/(@tanstack|zustand|use-sync-external-store)\//],
  ['vendor-i18n', /node_modules\/(i18next|react-i18next|html-parse-stringify|void-elements)\//],
];

// Asset URLs must be absolute: the window reloads at routed paths such as /app/page/x.
export default defineConfig({
  base: '/',
  plugins: [react(), embeddedAssets({ productName: 'Ombry', version: pkg.version })],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      output: {
        manualChunks(id: string) {
          return SHARED_BUNDLES.find(([, pattern]) => pattern.test(id))?.[0];
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
