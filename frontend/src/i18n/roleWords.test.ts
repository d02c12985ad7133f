import { beforeAll, describe, expect, it } from 'vitest';
import i18n, { changeLanguage, setupI18n } from './index';
import { roleWordKey, type RoleForm } from './roleWords';

describe('role words', () => {
  beforeAll(() => setupI18n());

  it.each<[string, string, RoleForm, string]>([
    ['en', 'owner', 'label', 'Owner'],
    ['en', 'member', 'inSentence', 'member'],
    ['fr', 'owner', 'label', 'Propriétaire'],
    ['fr', 'owner', 'inSentence', 'propriétaire'],
    ['fr', 'admin', 'label', 'Administrateur'],
    ['fr', 'member', 'inSentence', 'membre'],
    ['fr', 'guest', 'inSentence', 'invité'],
  ])('%s %s as %s: %s', async (language, role, form, word) => {
    await changeLanguage(language as 'en' | 'fr');
    const key = roleWordKey(role, form);
    expect(key).not.toBeNull();
    expect(i18n.t(key!)).toBe(word);
  });

  it('reads French sentences with the French word', async () => {
    await changeLanguage('fr');
    expect(i18n.t('auth:invitation.joinAs', { role: i18n.t(roleWordKey('member', 'inSentence')!) })).toBe(
      'Vous rejoindrez en tant que membre.',
    );
  });

  it.each(['superuser', '', 'Owner', '__proto__'])('has no word for the unknown role %j', (role) => {
    expect(roleWordKey(role, 'label')).toBeNull();
    expect(roleWordKey(role, 'inSentence')).toBeNull();
  });
});
