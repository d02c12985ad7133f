// Build settings, fixed when the application is built.
export const API_URL: string = import.meta.env.VITE_API_URL ?? 'http://localhost:8080';
export const COLLAB_URL: string = import.meta.env.VITE_COLLAB_URL ?? 'ws://localhost:8080/collab';
export const SITE_URL: string = import.meta.env.VITE_SITE_URL ?? 'https://ombry.app';
// The language-model providers' public API hosts (own-key mode of the assistant).
export const GEMINI_API_URL: string =
  import.meta.env.VITE_GEMINI_API_URL ?? 'https://generativelanguage.googleapis.com';
export const DEEPSEEK_API_URL: string = import.meta.env.VITE_DEEPSEEK_API_URL ?? 'https://api.deepseek.com';
