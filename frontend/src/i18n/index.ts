// Sets up the message catalogue once, when the application module loads.
// Language: the stored choice (qv_language), else the web view's language; anything but French
// falls back to English, and the resolved language is written back to qv_language.
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { LANGUAGES, NAMESPACES, english, loadCatalogue, type Language } from './resources';
import { STORAGE_KEYS } from '../app/storageKeys';

export { NAMESPACES, LANGUAGES, type Language, type Namespace } from './resources';

let ready: Promise<void> | null = null;

const supported = (code: string): Language | undefined =>
  (LANGUAGES as readonly string[]).find((language) => code.toLowerCase().split('-')[0] === language) as
    Language | undefined;

// A stored choice decides alone, even one that is no longer offered (it then means English);
// only without one does the web view's first supported language count.
function detectLanguage(): Language {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(STORAGE_KEYS.language);
  } catch {
    // Storage unavailable: the web view's language decides.
  }
  if (stored) return (LANGUAGES as readonly string[]).includes(stored) ? (stored as Language) : 'en';
  const codes = typeof navigator === 'undefined' ? [] : [...(navigator.languages ?? []), navigator.language];
  for (const code of codes) {
    const language = code && supported(code);
    if (language) return language;
  }
  return 'en';
}

async function ensureCatalogue(language: Language): Promise<void> {
  if (i18n.hasResourceBundle(language, 'common')) return;
  const catalogue = await loadCatalogue(language);
  for (const ns of NAMESPACES) i18n.addResourceBundle(language, ns, catalogue[ns], true, true);
}

/**
 * Sets up the catalogue once; the promise settles when the chosen language's texts are there
 * (at once for English, after its chunk for French), so the first render is never in the wrong one.
 */
export function setupI18n(): Promise<void> {
  if (ready) return ready;
  // The document's language follows the interface's, for assistive technology and spell checking.
  i18n.on('languageChanged', (lng) => {
    const language = lng.slice(0, 2) === 'fr' ? 'fr' : 'en';
    if (typeof document !== 'undefined') document.documentElement.lang = language;
    // Store the language without its region ("fr", not "fr-FR"), as the settings show it.
    try {
      localStorage.setItem(STORAGE_KEYS.language, language);
    } catch {
      // Storage unavailable: the choice lasts for this visit.
    }
  });
  const language = detectLanguage();
  void i18n.use(initReactI18next).init({
    resources: { en: english },
    lng: language,
    ns: [...NAMESPACES],
    defaultNS: 'common',
    fallbackLng: 'en',
    supportedLngs: [...LANGUAGES],
    load: 'languageOnly',
    interpolation: { escapeValue: false },
    react: { useSuspense: false },
    initAsync: false,
  });
  // Until its chunk is there a French window falls back to English texts; should the chunk ever
  // fail to load, it stays so rather than never starting.
  ready = language === 'en' ? Promise.resolve() : changeLanguage(language).catch(() => undefined);
  return ready;
}

/** The language the interface shows, without its region ("fr" for "fr-FR"). */
export function currentLanguage(): Language {
  const lng = (i18n.resolvedLanguage ?? i18n.language ?? 'en').slice(0, 2);
  return lng === 'fr' ? 'fr' : 'en';
}

/** Switches every mounted component at once; the languageChanged handler stores the choice. */
export async function changeLanguage(language: Language): Promise<void> {
  await ensureCatalogue(language);
  await i18n.changeLanguage(language);
}

export default i18n;
