// Sets up the message catalogue once, when the application module loads.
// Language: the stored choice (qv_language), else the web view's language; anything but French
// falls back to English, and the resolved language is written back to qv_language.
import i18n from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { initReactI18next } from 'react-i18next';
import { LANGUAGES, NAMESPACES, resources, type Language } from './resources';
import { STORAGE_KEYS } from '../app/storageKeys';

export { NAMESPACES, LANGUAGES, type Language, type Namespace } from './resources';

let initialised = false;

// A stored choice decides alone, even one that is no longer offered (it then means English);
// only without one does the web view's language count.
const storedChoice = {
  name: 'qvLanguage',
  lookup(): string | undefined {
    let stored: string | null = null;
    try {
      stored = localStorage.getItem(STORAGE_KEYS.language);
    } catch {
      return undefined;
    }
    if (!stored) return undefined;
    return (LANGUAGES as readonly string[]).includes(stored) ? stored : 'en';
  },
};

export function setupI18n(): typeof i18n {
  if (initialised) return i18n;
  initialised = true;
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
  const detector = new LanguageDetector();
  detector.addDetector(storedChoice);
  void i18n
    .use(detector)
    .use(initReactI18next)
    .init({
      resources,
      ns: [...NAMESPACES],
      defaultNS: 'common',
      fallbackLng: 'en',
      supportedLngs: [...LANGUAGES],
      load: 'languageOnly',
      interpolation: { escapeValue: false },
      detection: {
        order: [storedChoice.name, 'navigator'],
        caches: [],
      },
      react: { useSuspense: false },
      initAsync: false,
    });
  return i18n;
}

/** The language the interface shows, without its region ("fr" for "fr-FR"). */
export function currentLanguage(): Language {
  const lng = (i18n.resolvedLanguage ?? i18n.language ?? 'en').slice(0, 2);
  return lng === 'fr' ? 'fr' : 'en';
}

/** Switches every mounted component at once; the languageChanged handler stores the choice. */
export async function changeLanguage(language: Language): Promise<void> {
  await i18n.changeLanguage(language);
}

export default i18n;
