// Build settings, fixed when the application is built.
export const API_URL: string = import.meta.env.VITE_API_URL ?? 'http://localhost:8080';
export const COLLAB_URL: string = import.meta.env.VITE_COLLAB_URL ?? 'ws://localhost:8080/collab';
export const SITE_URL: string = import.meta.env.VITE_SITE_URL ?? 'https://ombry.app';
