/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_API_URL?: string;
  readonly VITE_COLLAB_URL?: string;
  readonly VITE_SITE_URL?: string;
  readonly VITE_GEMINI_API_URL?: string;
  readonly VITE_DEEPSEEK_API_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
