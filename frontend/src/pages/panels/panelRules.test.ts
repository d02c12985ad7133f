import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '../../editor/extensions';
import type { Comment, Share } from '../../api';
import { matchTemplates, PAGE_TEMPLATES } from '../templates';
import {
  checkEmail,
  commentAge,
  openCount,
  pdfFileName,
  pdfOptions,
  publicLink,
  readPdfMargins,
  resolvedCount,
  shareInitial,
  shareName,
  shareWarning,
  splitShares,
  threadOf,
  tocEntries,
  tocIndentPx,
  versionLabel,
  visibleComments,
} from './panelRules';

const comment = (id: string, resolved: boolean, replies: Comment[] = []): Comment => ({
  id,
  content: id,
  author_id: 'u',
  author_name: 'Ada',
  parent_id: null,
  block_id: null,
  resolved_at: resolved ? '2026-12-16T10:00:00Z' : null,
  replies,
  created_at: '2026-12-16T10:00:00Z',
});

describe('panel rules', () => {
  it('labels three versions "Current version", 2 and 1', () => {
    expect([0, 1, 2].map((i) => versionLabel(i, 3))).toEqual([
      { kind: 'current' },
      { kind: 'numbered', number: 2 },
      { kind: 'numbered', number: 1 },
    ]);
  });

  it.each<[string, string, ReturnType<typeof checkEmail>]>([
    ['empty', '   ', { ok: false, error: 'Email is required' }],
    ['no dot after @', 'ada@example', { ok: false, error: 'Please enter a valid email address' }],
    ['no @', 'ada.example.com', { ok: false, error: 'Please enter a valid email address' }],
    ['two @', 'a@b@c.d', { ok: false, error: 'Please enter a valid email address' }],
    ['blank inside', 'a da@b.c', { ok: false, error: 'Please enter a valid email address' }],
    ['valid with blanks around', '  ada@example.com ', { ok: true, email: 'ada@example.com' }],
  ])('e-mail %s', (_name, raw, result) => {
    expect(checkEmail(raw)).toEqual(result);
  });

  it('splits the link share from the people and names people', () => {
    const person: Share = { id: 's1', user_name: 'Bob', user_email: 'bob@x.io', permission: 'edit' };
    const link: Share = { id: 't', user_name: null, user_email: null, permission: 'view', token: 't' };
    expect(splitShares([person, link])).toEqual({ link, people: [person] });
    expect(splitShares([person]).link).toBeNull();
    expect([shareInitial(person), shareName(person)]).toEqual(['B', 'bob@x.io']);
    expect([
      shareInitial({ user_email: '', user_name: 'carl' }),
      shareName({ user_email: '', user_name: 'carl' }),
    ]).toEqual(['C', 'carl']);
    expect([
      shareInitial({ user_email: null, user_name: null }),
      shareName({ user_email: null, user_name: null }),
    ]).toEqual(['?', 'Unknown']);
  });

  it('builds the public link from the site address and an escaped token', () => {
    expect(publicLink('https://ombry.app/', 'abc')).toBe('https://ombry.app/shared/abc');
    expect(publicLink('https://site.example/base', 'a/b?c')).toBe('https://site.example/base/shared/a%2Fb%3Fc');
  });

  it.each<[string, boolean, unknown, ReturnType<typeof shareWarning>]>([
    ['a database page', true, null, 'database'],
    [
      'a page with a database block',
      false,
      { type: 'doc', content: [{ type: 'databaseBlock', attrs: { databaseId: 'd' } }] },
      'inlineDatabases',
    ],
    ['a plain page', false, { type: 'doc', content: [{ type: 'paragraph' }] }, null],
    ['a page without content', false, undefined, null],
  ])('%s warns %s', (_name, isDatabase, content, warning) => {
    expect(shareWarning(isDatabase, content)).toBe(warning);
  });

  it('counts, hides and finds comments', () => {
    const list = [comment('a', false, [comment('a-reply', false)]), comment('b', true), comment('c', true)];
    expect([openCount(list), resolvedCount(list)]).toEqual([1, 2]);
    expect(visibleComments(list, false).map((c) => c.id)).toEqual(['a']);
    expect(visibleComments(list, true).map((c) => c.id)).toEqual(['a', 'b', 'c']);
    expect(threadOf(list, 'a-reply')?.id).toBe('a');
    expect(threadOf(list, 'c')?.id).toBe('c');
    expect(threadOf(list, 'zzz')).toBeNull();
  });

  it.each<[number, string]>([
    [59, 'just now'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86_399, '23h ago'],
    [86_400 * 9, '9d ago'],
  ])('a comment %i s old is "%s"', (seconds, text) => {
    const now = Date.parse('2026-12-16T12:00:00Z');
    expect(commentAge(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });

  it('lists headings with text, in order, with their indent', () => {
    const editor = new Editor({
      extensions: documentExtensions(),
      content: {
        type: 'doc',
        content: [
          { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Top' }] },
          { type: 'paragraph', content: [{ type: 'text', text: 'body' }] },
          { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: '  ' }] },
          { type: 'heading', attrs: { level: 3 }, content: [{ type: 'text', text: 'Deep' }] },
        ],
      },
    });
    const entries = tocEntries(editor.state.doc);
    expect(entries.map((e) => [e.level, e.text])).toEqual([
      [1, 'Top'],
      [3, 'Deep'],
    ]);
    expect(editor.state.doc.nodeAt(entries[1].pos)?.textContent).toBe('Deep');
    expect(tocIndentPx(3)).toBe(24);
    editor.destroy();
  });

  it.each<[string, string]>([
    ['a:b/c?', 'a-b-c-.pdf'],
    ['  ', 'Untitled.pdf'],
    ['x\\y%z*|"<>', 'x-y-z-----.pdf'],
    ['Plain', 'Plain.pdf'],
  ])('title %j exports as %s', (title, name) => {
    expect(pdfFileName(title)).toBe(name);
  });

  it.each<[string | null, 'printing' | 'full']>([
    [null, 'printing'],
    ['{"margins":"full"}', 'full'],
    ['{"margins":"wide"}', 'printing'],
    ['not json', 'printing'],
  ])('stored setting %j reads as %s', (stored, margins) => {
    expect(readPdfMargins(stored)).toBe(margins);
  });

  it('renders A4 portrait with the chosen margin', () => {
    expect(pdfOptions('printing', 'a.pdf', 800)).toMatchObject({
      margin: 20,
      html2canvas: { scale: 2, windowWidth: 800 },
      jsPDF: { format: 'a4' },
    });
    expect(pdfOptions('full', 'a.pdf', 800).margin).toBe(0);
  });

  it.each<[string, string[]]>([
    ['', ['meeting-notes', 'project-brief', 'weekly-review', 'bug-report', 'feature-spec', 'blank']],
    ['BUG', ['bug-report']],
    ['  scratch ', ['blank']],
    ['timeline', ['project-brief']],
    ['zzz', []],
  ])('template search %j finds %j', (search, ids) => {
    expect(matchTemplates(PAGE_TEMPLATES, search).map((t) => t.id)).toEqual(ids);
  });
});
