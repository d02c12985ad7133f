import { describe, expect, it } from 'vitest';
import type { Member } from '../api';
import {
  deletionConfirmed,
  imageChoiceOf,
  inviteAddress,
  memberHasControls,
  memberInitial,
  passwordProblem,
  shownTab,
  visibleTabs,
} from './settingsRules';

const member = (user_id: string, role: Member['role'], name = 'Ann'): Member => ({
  user_id,
  role,
  name,
  email: `${user_id}@x.test`,
});

describe('settings rules', () => {
  it.each([
    [false, true, ['account', 'workspace', 'preferences', 'ai']],
    [true, true, ['account', 'workspace', 'preferences', 'ai', 'admin']],
    [false, false, ['account', 'preferences', 'ai']],
  ] as const)('tabs for admin=%s workspace=%s', (isAdmin, hasWorkspace, tabs) => {
    expect(visibleTabs(isAdmin, hasWorkspace)).toEqual(tabs);
  });

  it('shows the account tab when the chosen one is gone', () => {
    expect(shownTab('workspace', visibleTabs(false, false))).toBe('account');
    expect(shownTab('preferences', visibleTabs(false, false))).toBe('preferences');
  });

  it.each([
    ['owner', 'me', member('b', 'member'), true],
    ['admin', 'me', member('b', 'guest'), true],
    ['admin', 'me', member('o', 'owner'), false],
    ['owner', 'me', member('me', 'owner'), false],
    ['admin', 'me', member('me', 'admin'), false],
    ['member', 'me', member('b', 'guest'), false],
    ['guest', 'me', member('b', 'member'), false],
  ] as const)('viewer %s: controls on %o', (role, viewer, m, expected) => {
    expect(memberHasControls(role, viewer, m)).toBe(expected);
  });

  it.each([
    [' delete ', true],
    ['DELETE', true],
    ['Delete', true],
    ['DELET', false],
    ['DELETE ME', false],
    ['', false],
  ])('deletion confirmation %j → %s', (typed, ok) => {
    expect(deletionConfirmed(typed)).toBe(ok);
  });

  it.each([
    ['short', 'short', 'passwordTooShort'],
    ['longenough', 'different1', 'passwordMismatch'],
    ['longenough', 'longenough', null],
    ['1234567', '7654321', 'passwordTooShort'],
  ] as const)('password %s / %s → %s', (next, confirmation, problem) => {
    expect(passwordProblem(next, confirmation)).toBe(problem);
  });

  it.each([
    ['  ann@example.test ', 'ann@example.test'],
    ['   ', null],
    ['no-at-sign', null],
  ])('invite address %j → %j', (raw, expected) => {
    expect(inviteAddress(raw)).toBe(expected);
  });

  it.each([
    [null, 'off'],
    ['low', 'low'],
    ['high', 'high'],
    ['ultra', 'off'],
  ])('stored compression %j shows %s', (stored, choice) => {
    expect(imageChoiceOf(stored)).toBe(choice);
  });

  it.each([
    ['ann', 'A'],
    ['', '?'],
    [undefined, '?'],
  ])('initial of %j is %s', (name, initial) => {
    expect(memberInitial(name)).toBe(initial);
  });
});
