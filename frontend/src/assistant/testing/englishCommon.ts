// Test support: the English `common` catalogue as a message lookup, with {{name}} interpolation.
import common from '../../i18n/locales/en/common.json';
import type { Translate } from '../types';

export const englishCommon: Translate = (key, params = {}) => {
  const text = key
    .split('.')
    .reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], common);
  if (typeof text !== 'string') return key;
  return text.replace(/\{\{(\w+)\}\}/g, (_m, name: string) => String(params[name] ?? ''));
};
