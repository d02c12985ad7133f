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

export function setupI18n(): typeof i18n {
  if (initialised) return i18n;
  initialised = true;
  void i18n
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      resources,
      ns: [...NAMESPACES],
      defaultNS: 'common',
      fallbackLng: 'en',
      supportedLngs: [...LANGUAGES],
      nonExplicitSupportedLngs: true,
      load: 'languageOnly',
      interpolation: { escapeValue: false },
      detection: {
        order: ['localStorage', 'navigator'],
        lookupLocalStorage: STORAGE_KEYS.language,
        caches: ['localStorage'],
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

/** Switches every mounted component at once; the detector stores the choice. */
export async function changeLanguage(language: Language): Promise<void> {
  await i18n.changeLanguage(language);
}

export default i18n;
