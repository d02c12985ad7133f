import type { Plugin } from 'vite';

export function embeddedAssets(options: { productName: string; version: string; compressThreshold?: number }): Plugin;
