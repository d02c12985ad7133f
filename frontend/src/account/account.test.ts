import { describe, expect, it } from 'vitest';
import { checkNewPassword } from './resetPasswordRules';
import { loginErrorKey } from './loginErrors';
import { resolveNextTarget } from './nextTarget';
import { filterNotices, NOTICE_SEPARATOR, packageCount } from './notices';
import { buildAuthorizeUrl, decideCallback } from './oauth';
import { invitationUrl, siteBase, termsUrl } from './siteLinks';

describe('resolveNextTarget', () => {
  it.each([
    ['/invitation/abc', '/invitation/abc'],
    ['/app/page/1?x=2', '/app/page/1?x=2'],
    [null, '/app'],
    ['', '/app'],
    ['//evil.example', '/app'],
    ['/\\evil.example', '/app'],
    ['/app\\..\\x', '/app'],
    ['https://evil.example/', '/app'],
    ['javascript:alert(1)', '/app'],
    ['app', '/app'],
    ['/\t/evil.example', '/app'],
  ])('%s -> %s', (next, target) => {
    expect(resolveNextTarget(next)).toBe(target);
  });
});

describe('loginErrorKey', () => {
  it.each([
    ['oauth_denied', 'oauth.denied'],
    ['oauth_failed', 'oauth.failed'],
    ['unknown_provider', 'oauth.unknownProvider'],
    ['constructor', null],
    ['<img src=x>', null],
    [null, null],
  ])('%s', (code, key) => expect(loginErrorKey(code)).toBe(key));
});

describe('OAuth', () => {
  it('builds the Google and GitHub redirects with their parameters, keeping the endpoint query', () => {
    const g = new URL(
      buildAuthorizeUrl(
        'http://127.0.0.1:9/api/v1/auth/oauth/authorize?provider=google',
        'google',
        'cid',
        'http://app.test',
        's1',
      ),
    );
    expect(Object.fromEntries(g.searchParams)).toEqual({
      provider: 'google',
      client_id: 'cid',
      redirect_uri: 'http://app.test/auth/callback/google',
      response_type: 'code',
      scope: 'openid email profile',
      access_type: 'online',
      state: 's1',
    });
    const h = new URL(
      buildAuthorizeUrl('https://github.example/login/oauth/authorize', 'github', 'gid', 'ombry://localhost', 's2'),
    );
    expect(Object.fromEntries(h.searchParams)).toEqual({
      client_id: 'gid',
      redirect_uri: 'ombry://localhost/auth/callback/github',
      scope: 'read:user user:email',
      state: 's2',
    });
  });

  it.each([
    ['/auth/callback/google', 'code=c&state=s', 's', { kind: 'exchange', provider: 'google', code: 'c' }],
    ['/auth/callback/github', 'code=c&state=s', 's', { kind: 'exchange', provider: 'github', code: 'c' }],
    [
      '/auth/callback/google',
      'error=access_denied&state=s',
      's',
      { kind: 'redirect', to: '/login?error=oauth_denied' },
    ],
    ['/auth/callback/google', 'state=s', 's', { kind: 'redirect', to: '/login?error=oauth_denied' }],
    ['/auth/callback/google', 'code=c&state=other', 's', { kind: 'redirect', to: '/login?error=oauth_failed' }],
    ['/auth/callback/google', 'code=c', 's', { kind: 'redirect', to: '/login?error=oauth_failed' }],
    ['/auth/callback/google', 'code=c&state=s', null, { kind: 'redirect', to: '/login?error=oauth_failed' }],
    ['/auth/callback/gitlab', 'code=c&state=s', 's', { kind: 'redirect', to: '/login?error=unknown_provider' }],
  ])('%s ?%s (kept %s)', (path, query, kept, decision) => {
    expect(decideCallback(path, new URLSearchParams(query), kept)).toEqual(decision);
  });
});

describe('notices', () => {
  const text = [
    'Ombry',
    'Generated on x. Total packages: 2.',
    NOTICE_SEPARATOR,
    'react@18.3.1',
    'License: MIT',
    NOTICE_SEPARATOR,
    'yjs@13',
    'License: ISC',
  ].join('\n');

  it('reads the package count', () => {
    expect(packageCount(text)).toBe(2);
    expect(packageCount('nothing')).toBeNull();
  });

  it('keeps the blocks containing the trimmed filter regardless of case', () => {
    expect(filterNotices(text, '  isc ')).toBe('yjs@13\nLicense: ISC');
    expect(filterNotices(text, 'mit').split(NOTICE_SEPARATOR)).toHaveLength(1);
    expect(filterNotices(text, 'License')).toContain(`\n${NOTICE_SEPARATOR}\n`);
    expect(filterNotices(text, 'zzz')).toBe('');
    expect(filterNotices(text, '')).toBe(text);
  });
});

describe('site links', () => {
  it('trims trailing slashes of the site base and escapes the token', () => {
    expect(siteBase('https://site.example//')).toBe('https://site.example');
    expect(termsUrl('https://site.example')).toBe('https://site.example/terms');
    expect(invitationUrl('a/b?c', 'https://site.example')).toBe('https://site.example/invitation/a%2Fb%3Fc');
  });
});

describe('checkNewPassword', () => {
  it.each([
    [null, 'longenough', 'longenough', 'errorNoToken'],
    ['t', 'seven77', 'seven77', 'errorTooShort'],
    ['t', 'eight888', 'eight889', 'errorMismatch'],
    ['t', 'eight888', 'eight888', null],
  ])('token %s, %s / %s', (token, pw, confirm, result) => expect(checkNewPassword(token, pw, confirm)).toBe(result));
});
