import { describe, expect, it } from 'vitest';
import {
  baseOf,
  contentHash,
  keepsDeletedRow,
  planPageChange,
  planRowChange,
  unionBlocks,
  type ChangeBase,
} from './conflictRules';

const MADE = '2026-03-01T10:00:05.000Z';
const BEFORE = '2026-03-01T10:00:04.000Z';
const AFTER = '2026-03-01T10:00:06.500Z';
const p = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const doc = (...texts: string[]) => ({ type: 'doc', content: texts.map(p) });

describe('an offline title against the service', () => {
  it.each<[string, string, string, boolean]>([
    ['nobody else renamed it', 'Start', AFTER, false],
    ['renamed elsewhere before the offline rename', 'Theirs', BEFORE, false],
    ['renamed elsewhere after the offline rename', 'Theirs', AFTER, true],
  ])('%s', (_name, serviceTitle, updatedAt, lost) => {
    const base: ChangeBase = { made_at: MADE, title: 'Start' };
    const plan = planPageChange({ title: serviceTitle, updated_at: updatedAt }, { title: 'Mine', base }, base);
    expect(plan.titleLost).toBe(lost);
    expect(plan.send).toEqual(lost ? null : { title: 'Mine' });
  });

  it('a lost title leaves the other fields to send, and content is merged only when it changed elsewhere', () => {
    const base: ChangeBase = { made_at: MADE, title: 'Start', content_hash: contentHash(doc('a')) };
    const payload = { title: 'Mine', icon: 'x', content: doc('a', 'b'), base };
    const same = planPageChange({ title: 'Theirs', updated_at: AFTER, content: doc('a') }, payload, base);
    expect(same).toEqual({ send: { icon: 'x', content: doc('a', 'b') }, titleLost: true, mergeContent: false });
    // Key order is not a change.
    const reordered = { content: [{ content: [{ text: 'a', type: 'text' }], type: 'paragraph' }], type: 'doc' };
    expect(planPageChange({ content: reordered }, payload, base).mergeContent).toBe(false);
    expect(planPageChange({ content: doc('a', 'c') }, payload, base).mergeContent).toBe(true);
  });
});

describe('offline content against the service: changed elsewhere or not', () => {
  // The base is taken from the local store, which reads a page without content as {}.
  it.each<[string, unknown, unknown, boolean]>([
    ['never had content: null on the service, {} locally', null, {}, false],
    ['never had content: left out by the service', undefined, {}, false],
    ['never had content: null on both sides', null, null, false],
    ['the same document', doc('a'), doc('a'), false],
    ['content arrived elsewhere while this device had none', doc('a'), {}, true],
    ['emptied elsewhere', null, doc('a'), true],
    ['an empty document is content', doc(), {}, true],
  ])('%s', (_name, serviceContent, startedFrom, merge) => {
    const base: ChangeBase = { made_at: MADE, content_hash: contentHash(startedFrom) };
    const service =
      serviceContent === undefined ? { updated_at: AFTER } : { content: serviceContent, updated_at: AFTER };
    expect(planPageChange(service, { content: doc('mine'), base }, base).mergeContent).toBe(merge);
  });
});

describe('offline cells and row deletes against the service', () => {
  const row = (cells: Record<string, unknown>, updated_at: string) => ({ cells, updated_at });
  it.each<[string, ReturnType<typeof row> | undefined, string[]]>([
    ['unchanged elsewhere', row({ a: 1, b: 2 }, AFTER), []],
    ['changed elsewhere later', row({ a: 9, b: 2 }, AFTER), ['a']],
    ['changed elsewhere earlier', row({ a: 9, b: 2 }, BEFORE), []],
    ['a row the service no longer has', undefined, []],
  ])('%s', (_name, service, lost) => {
    const base: ChangeBase = { made_at: MADE, cells: { a: 1, b: 2 } };
    const plan = planRowChange(service, { a: 5, b: 6 }, base);
    expect(plan.lost).toEqual(lost);
    expect(Object.keys(plan.cells)).toEqual(['a', 'b'].filter((k) => !lost.includes(k)));
  });

  it('a cell that was empty before is compared as empty', () => {
    const base: ChangeBase = { made_at: MADE, cells: { a: null } };
    expect(planRowChange(row({}, AFTER), { a: 'x' }, base).lost).toEqual([]);
    expect(planRowChange(row({ a: 'y' }, AFTER), { a: 'x' }, base).lost).toEqual(['a']);
  });

  it.each<[string, ReturnType<typeof row> | undefined, boolean]>([
    ['untouched since this device saw it', row({}, BEFORE), false],
    ['edited elsewhere after the delete', row({}, AFTER), true],
    ['already gone', undefined, false],
  ])('a row deleted offline, %s, is kept: %s', (_name, service, kept) => {
    expect(keepsDeletedRow(service, { made_at: MADE, updated_at: BEFORE })).toBe(kept);
  });

  it.each([[{}], [{ base: 'x' }], [{ base: { made_at: 'never' } }], [{ base: [1] }]])(
    'a payload without a sound base has none: %j',
    (payload) => expect(baseOf(payload)).toBeNull(),
  );
});

describe('joining blocks when no shared copy can be read', () => {
  it.each([
    [
      'an offline paragraph goes after the one it followed',
      doc('a', 'b', 'theirs'),
      doc('a', 'mine', 'b'),
      ['a', 'mine', 'b', 'theirs'],
    ],
    ['nothing of either is dropped', doc('x'), doc('y'), ['y', 'x']],
    ['the same document stays as it is', doc('a', 'b'), doc('a', 'b'), ['a', 'b']],
    ['an empty service copy gives the offline one', { type: 'doc' }, doc('a'), ['a']],
  ])('%s', (_name, service, offline, texts) => {
    const joined = unionBlocks(service, offline) as { content: Array<{ content: Array<{ text: string }> }> };
    expect(joined.content.map((b) => b.content[0].text)).toEqual(texts);
  });
});
