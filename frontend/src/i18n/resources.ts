// The message catalogue: nine namespaces in English and French, bundled with the code.
import enCommon from './locales/en/common.json';
import enAuth from './locales/en/auth.json';
import enSidebar from './locales/en/sidebar.json';
import enSearch from './locales/en/search.json';
import enSettings from './locales/en/settings.json';
import enEditor from './locales/en/editor.json';
import enDatabase from './locales/en/database.json';
import enFiles from './locales/en/files.json';
import enAdmin from './locales/en/admin.json';
import frCommon from './locales/fr/common.json';
import frAuth from './locales/fr/auth.json';
import frSidebar from './locales/fr/sidebar.json';
import frSearch from './locales/fr/search.json';
import frSettings from './locales/fr/settings.json';
import frEditor from './locales/fr/editor.json';
import frDatabase from './locales/fr/database.json';
import frFiles from './locales/fr/files.json';
import frAdmin from './locales/fr/admin.json';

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

export const resources: Record<Language, Record<Namespace, MessageTree>> = {
  en: {
    common: enCommon,
    auth: enAuth,
    sidebar: enSidebar,
    search: enSearch,
    settings: enSettings,
    editor: enEditor,
    database: enDatabase,
    files: enFiles,
    admin: enAdmin,
  },
  fr: {
    common: frCommon,
    auth: frAuth,
    sidebar: frSidebar,
    search: frSearch,
    settings: frSettings,
    editor: frEditor,
    database: frDatabase,
    files: frFiles,
    admin: frAdmin,
  },
};

/** The dot-joined paths of every leaf of a tree, in document order. */
export function flattenKeys(tree: MessageTree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'string' ? [prefix + key] : flattenKeys(value, `${prefix}${key}.`),
  );
}
