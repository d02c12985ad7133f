import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '../editor/extensions';
import {
  collaboratorAvatars,
  sameAvatars,
  effectiveWidth,
  isReadOnly,
  lockEntryKey,
  relativeTime,
  serviceFileId,
  trackActivity,
  trackActs,
  withPulses,
  PULSE_MS,
  widthToSet,
} from './pageRules';
import { PAGE_TEMPLATES } from './templates';

describe('page rules', () => {
  it.each<[string, { permission?: 'view' | 'edit'; locked_by?: string | null }, boolean]>([
    ['own page', {}, false],
    ['cached page without permission', { locked_by: null }, false],
    ['shared for view', { permission: 'view' }, true],
    ['shared for edit', { permission: 'edit' }, false],
    ['locked by me', { locked_by: 'me' }, false],
    ['locked by someone else', { locked_by: 'other' }, true],
  ])('%s: read-only %s', (_n, page, readOnly) => {
    expect(isReadOnly(page, 'me')).toBe(readOnly);
  });

  it('labels the lock entry', () => {
    expect(lockEntryKey({ locked_by: null }, 'me')).toBe('lockPage');
    expect(lockEntryKey({ locked_by: 'me' }, 'me')).toBe('unlockPage');
    expect(lockEntryKey({ locked_by: 'x' }, 'me')).toBe('forceUnlock');
  });

  it('takes the width from the shared map, then the page, then "lg"', () => {
    expect(effectiveWidth('full', 'sm')).toBe('full');
    expect(effectiveWidth('huge', 'sm')).toBe('sm');
    expect(effectiveWidth(undefined, undefined)).toBe('lg');
  });

  // The service creates pages "md" wide and the local store "lg"; the user's default wins either way.
  it.each<[string, unknown, unknown, string | null]>([
    ['service default, narrow chosen', 'md', 'sm', 'sm'],
    ['local default, full width chosen', 'lg', 'full', 'full'],
    ['already the chosen width', 'lg', 'lg', null],
    ['a page without a width', undefined, 'md', 'md'],
    ['a stored preference that is no width', 'md', 'huge', null],
    ['no stored preference', 'md', undefined, null],
  ])('new page width: %s', (_name, created, preferred, expected) => {
    expect(widthToSet(created, preferred)).toBe(expected);
  });

  it('recognises service cover files only', () => {
    const id = '0b7c6f7e-1111-4a4a-9a9a-000000000001';
    expect(serviceFileId(`http://localhost:8080/api/v1/files/${id}`)).toBe(id);
    expect(serviceFileId(`http://localhost:8080/api/v1/files/${id}?x=1`)).toBeNull();
    expect(serviceFileId('https://images.example/cover.jpg')).toBeNull();
    expect(serviceFileId('')).toBeNull();
  });

  it('tells relative times', () => {
    const now = Date.parse('2026-12-16T12:00:00Z');
    expect(relativeTime('2026-12-16T11:59:30Z', now)).toEqual({ kind: 'justNow' });
    expect(relativeTime('2026-12-16T11:15:00Z', now)).toEqual({ kind: 'minutes', count: 45 });
    expect(relativeTime('2026-12-16T01:00:00Z', now)).toEqual({ kind: 'hours', count: 11 });
    expect(relativeTime('2026-12-10T12:00:00Z', now)).toEqual({ kind: 'days', count: 6 });
    expect(relativeTime('2026-12-01T12:00:00Z', now)?.kind).toBe('date');
    expect(relativeTime('garbage', now)).toBeNull();
  });

  it('marks collaborators active for 5 s after a cursor move and checks their colours', () => {
    const states = new Map<number, Record<string, unknown>>([
      [1, { user: { name: 'ada', color: '#34d399' }, cursor: { anchor: 1, head: 1 } }],
      [2, { user: { name: '', color: 'url(javascript:x)' } }],
      [3, {}],
    ]);
    let activity = trackActivity(new Map(), states, 1000);
    let avatars = collaboratorAvatars(states, activity, 1000);
    expect(avatars.map((a) => [a.initial, a.color, a.active])).toEqual([
      ['A', '#34d399', true],
      ['?', '#888', false],
    ]);
    const moved = new Map(states);
    moved.set(1, { user: { name: 'ada', color: '#34d399' }, cursor: { anchor: 2, head: 2 } });
    expect(sameAvatars(avatars, collaboratorAvatars(moved, trackActivity(activity, moved, 1500), 1500))).toBe(true);
    const idle = new Map(states);
    idle.set(1, { user: { name: 'ada', color: '#34d399' } });
    activity = trackActivity(activity, idle, 7000);
    const before = avatars;
    avatars = collaboratorAvatars(idle, activity, 7000);
    expect(avatars[0].active).toBe(false);
    expect(sameAvatars(before, avatars)).toBe(false);
  });

  it('rings pulse only after an act: a changed state with a cursor or selection, for PULSE_MS', () => {
    const ada = { user: { name: 'ada', color: '#34d399' }, cursor: { anchor: 1, head: 1 } };
    const bob = { user: { name: 'bob', color: '#60a5fa' }, selection: { from: 1, to: 2 } };
    const cy = { user: { name: 'cy', color: '#f472b6' } };
    const states = new Map<number, Record<string, unknown>>([
      [1, ada],
      [2, bob],
      [3, cy],
    ]);
    const at = (now: number, acts: Map<number, number>) =>
      withPulses(collaboratorAvatars(states, trackActivity(new Map(), states, now), now), acts, now);

    // Ada and cy changed, bob's state only stayed: ada acted, cy has nothing to point with.
    const acts = trackActs(new Map(), [1, 3], states, 1000);
    expect([...acts]).toEqual([[1, 1000]]);
    const first = at(1000, acts);
    expect(first.avatars.map((a) => [a.name, a.active, a.pulsing])).toEqual([
      ['ada', true, true],
      ['bob', true, false],
      ['cy', false, false],
    ]);
    expect(first.stopsInMs).toBe(PULSE_MS);
    expect(at(1000 + PULSE_MS - 1, acts).stopsInMs).toBe(1);
    const after = at(1000 + PULSE_MS, acts);
    expect(after.avatars.map((a) => a.pulsing)).toEqual([false, false, false]);
    expect(after.stopsInMs).toBeNull();
    // Unchanged avatars are the same objects, so a tick that stops nothing draws nothing.
    expect(withPulses(after.avatars, acts, 1000 + PULSE_MS).avatars[1]).toBe(after.avatars[1]);
    // A client that left is forgotten.
    expect([...trackActs(acts, [], new Map([[2, bob]]), 2000)]).toEqual([]);
  });

  it('every template is a valid document that loads unchanged', () => {
    expect(PAGE_TEMPLATES.map((t) => t.id)).toEqual([
      'meeting-notes',
      'project-brief',
      'weekly-review',
      'bug-report',
      'feature-spec',
      'blank',
    ]);
    for (const template of PAGE_TEMPLATES) {
      const editor = new Editor({ extensions: documentExtensions(), content: template.content });
      expect(editor.getJSON(), template.id).toEqual(template.content);
      editor.destroy();
    }
  });
});
