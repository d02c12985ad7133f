// Every local-storage key that the web application uses, in one place.
export const STORAGE_KEYS = {
  accessToken: 'qv_access_token',
  refreshToken: 'qv_refresh_token',
  tokenExpiresAt: 'qv_token_expires_at',
  imageCompression: 'qv_image_compression',
  language: 'qv_language',
  promoCode: 'qv_promo_code',
  promoCodeCapturedAt: 'qv_promo_code_captured_at',
  layout: 'qv-layout',
  ai: 'qv-ai',
  recentPages: 'qv_recent_pages',
  recentEmojis: 'ombry-recent-emojis',
  pdfExportConfig: 'ombry:pdf-export-config',
} as const;

/** When a page's collaborative copy was last opened. */
export function yjsAccessKey(pageId: string): string {
  return `ombry-yjs-access-${pageId}`;
}

/** The IndexedDB database that holds a page's collaborative copy. */
export function yjsDatabaseName(pageId: string): string {
  return `ombry-page-${pageId}`;
}
