// The message catalogue: nine namespaces in English and French. English is bundled with the code;
// French is a chunk of its own, loaded when it is first chosen (most windows never need it).
import enCommon from './locales/en/common.json';
import enAuth from './locales/en/auth.json';
import enSidebar from './locales/en/sidebar.json';
import enSearch from './locales/en/search.json';
import enSettings from './locales/en/settings.json';
import enEditor from './locales/en/editor.json';
import enDatabase from './locales/en/database.json';
import enFiles from './locales/en/files.json';
import enAdmin from './locales/en/admin.json';

export const NAMESPACES = [
  'common',
  'auth',
  'sidebar',
  'search',
  'settings',
  'editor',
  'database',
  'files',
  'admin',
] as const;
export type Namespace = (typeof NAMESPACES)[number];

export const LANGUAGES = ['en', 'fr'] as const;
export type Language = (typeof LANGUAGES)[number];

/** A namespace: a tree of objects whose leaves are texts. */
export interface MessageTree {
  [key: string]: string | MessageTree;
}

export type Catalogue = Record<Namespace, MessageTree>;

export const english: Catalogue = {
  common: enCommon,
  auth: enAuth,
  sidebar: enSidebar,
  search: enSearch,
  settings: enSettings,
  editor: enEditor,
  database: enDatabase,
  files: enFiles,
  admin: enAdmin,
};

/** The catalogue of `language`; French is fetched on the first call. */
export function loadCatalogue(language: Language): Promise<Catalogue> {
  return language === 'en' ? Promise.resolve(english) : import('./french').then((module) => module.french);
}

/** The dot-joined paths of every leaf of a tree, in document order. */
export function flattenKeys(tree: MessageTree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'string' ? [prefix + key] : flattenKeys(value, `${prefix}${key}.`),
  );
}
