// The French catalogue, a chunk of its own: see resources.ts.
import frCommon from './locales/fr/common.json';
import frAuth from './locales/fr/auth.json';
import frSidebar from './locales/fr/sidebar.json';
import frSearch from './locales/fr/search.json';
import frSettings from './locales/fr/settings.json';
import frEditor from './locales/fr/editor.json';
import frDatabase from './locales/fr/database.json';
import frFiles from './locales/fr/files.json';
import frAdmin from './locales/fr/admin.json';
import type { Catalogue } from './resources';

export const french: Catalogue = {
  common: frCommon,
  auth: frAuth,
  sidebar: frSidebar,
  search: frSearch,
  settings: frSettings,
  editor: frEditor,
  database: frDatabase,
  files: frFiles,
  admin: frAdmin,
};
