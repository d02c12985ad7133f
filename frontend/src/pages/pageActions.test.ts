import { describe, expect, it } from 'vitest';
import type { Page } from '../api';
import {
  acceptedPage,
  clampIntoEditor,
  freedCoverFile,
  offersTemplates,
  saveNowFields,
  togglePinned,
  toggleStates,
  toggleStep,
  type PageToggle,
} from './pageActions';

const FILE = 'http://localhost:8080/api/v1/files/0b7c6f7e-1111-4a4a-9a9a-000000000001';
const doc = (text: string) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

describe('page actions', () => {
  it.each<[PageToggle, boolean, string, string, string, string]>([
    ['favorite', true, 'removeFavorite', 'removedFromFavorites', 'failedToUpdateFavorites', 'refetchFavorites'],
    ['favorite', false, 'addFavorite', 'addedToFavorites', 'failedToUpdateFavorites', 'refetchFavorites'],
    ['lock', true, 'unlockPage', 'pageUnlocked', 'failedToToggleLock', 'acceptPage'],
    ['lock', false, 'lockPage', 'pageLocked', 'failedToToggleLock', 'acceptPage'],
    ['mute', true, 'unmutePageNotifications', 'notificationsEnabled', 'failedToUpdateNotifications', 'refetchMute'],
    ['mute', false, 'mutePageNotifications', 'notificationsMuted', 'failedToUpdateNotifications', 'refetchMute'],
  ])('%s, on=%s: %s, toast %s', (toggle, on, call, done, failed, followUp) => {
    expect(toggleStep(toggle, on)).toEqual({ call, done, failed, followUp });
  });

  it('reads the toggles of a page', () => {
    expect(toggleStates({ id: 'p', locked_by: 'someone' }, ['q', 'p'], false)).toEqual({
      favorite: true,
      lock: true,
      mute: false,
    });
    expect(toggleStates({ id: 'p', locked_by: null }, ['q'], true)).toEqual({
      favorite: false,
      lock: false,
      mute: true,
    });
  });

  it.each<[string[], string, string[]]>([
    [[], 'export_pdf', ['export_pdf']],
    [['width_switcher'], 'export_pdf', ['width_switcher', 'export_pdf']],
    [['width_switcher', 'export_pdf'], 'width_switcher', ['export_pdf']],
  ])('pinning %j with %s gives %j', (list, id, next) => {
    expect(togglePinned(list, id)).toEqual(next);
  });

  it.each<[string, string | null | undefined, string, string | null]>([
    ['a replaced service cover', FILE, 'http://x/new.png', FILE.slice(-36)],
    ['a removed service cover', FILE, '', FILE.slice(-36)],
    ['the same cover again', FILE, FILE, null],
    ['an outside image', 'https://images.example/a.jpg', '', null],
    ['no cover before', '', 'http://x/new.png', null],
  ])('%s frees %s', (_name, previous, next, freed) => {
    expect(freedCoverFile(previous, next)).toBe(freed);
  });

  it.each<[string, Pick<Page, 'title' | 'page_type'>, boolean, object | null, boolean]>([
    ['an empty new page', { title: '', page_type: 'document' }, true, null, true],
    [
      'one empty paragraph',
      { title: '', page_type: 'document' },
      true,
      { type: 'doc', content: [{ type: 'paragraph' }] },
      true,
    ],
    ['a page with a title', { title: 'Plans', page_type: 'document' }, true, null, false],
    ['a page with text', { title: '', page_type: 'document' }, true, doc('x'), false],
    ['a read-only page', { title: '', page_type: 'document' }, false, null, false],
    ['a database page', { title: '', page_type: 'database' }, true, null, false],
  ])('%s: templates offered %s', (_name, page, editable, content, offered) => {
    expect(offersTemplates(page, editable, content)).toBe(offered);
  });

  it('keeps the editor’s newest document over a reply’s content', () => {
    const reply = { id: 'p', title: 'From service', content: doc('old') } as unknown as Page;
    expect(acceptedPage(reply, doc('new'))).toEqual({ ...reply, content: doc('new') });
    expect(acceptedPage(reply, null).content).toEqual(doc('old'));
  });

  it('saves the title with the editor’s document, else the cached one', () => {
    expect(saveNowFields({ title: 'T', content: doc('cached') }, doc('live'))).toEqual({
      title: 'T',
      content: doc('live'),
    });
    expect(saveNowFields({ title: 'T', content: doc('cached') }, undefined)).toEqual({
      title: 'T',
      content: doc('cached'),
    });
    expect(saveNowFields({ title: 'T' }, undefined)).toEqual({ title: 'T' });
  });

  it.each<[string, number, number, { left: number; top: number }]>([
    ['inside', 150, 150, { left: 150, top: 150 }],
    ['left of it', 10, 150, { left: 101, top: 150 }],
    ['below it', 150, 900, { left: 150, top: 299 }],
    ['above right', 900, 0, { left: 399, top: 101 }],
  ])('a click %s aims 1 px inside the editor', (_name, x, y, at) => {
    expect(clampIntoEditor(x, y, { left: 100, top: 100, right: 400, bottom: 300 })).toEqual(at);
  });
});
