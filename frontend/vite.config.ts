import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Asset URLs must be absolute: the window reloads at routed paths such as /app/page/x.
export default defineConfig({
  base: '/',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
