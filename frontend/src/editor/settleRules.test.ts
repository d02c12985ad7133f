import { describe, expect, it } from 'vitest';
import { getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions } from './extensions';
import { EMPTY_DOC } from './fixtures';
import { holdEarlyChange, planSettle, sameAsStoredContent, type SettleInput, type SettlePlan } from './settleRules';
import { holdsOnlyOwnChanges, seedIfEmpty, seedOverOwnChanges, seedUpdate } from './seed';

const schema = getSchema(documentExtensions());
const para = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const doc = (...texts: string[]): JSONContent => ({ type: 'doc', content: texts.map(para) });
const STORED = doc('Stored line');

describe('a change typed before the session settles', () => {
  it.each<[string, unknown, boolean, boolean]>([
    ['stored content, nothing but own typing in the shared document', STORED, true, true],
    ['stored content, the shared document holds a local or service copy', STORED, false, false],
    ['a new page: empty stored content', EMPTY_DOC, true, false],
    ['no stored content at all', null, true, false],
    ['stored content of an empty object', {}, true, false],
  ])('%s: held back = %s', (_name, stored, onlyOwn, held) => {
    expect(holdEarlyChange(stored, onlyOwn)).toBe(held);
  });
});

describe('settling', () => {
  const base: SettleInput = { stored: STORED, shared: EMPTY_DOC, onlyOwnChanges: true, held: false, decided: false };
  const same = (d: JSONContent) => sameAsStoredContent(schema, d, STORED);
  it.each<[string, Partial<SettleInput>, SettlePlan]>([
    ['an empty shared document is seeded, and the seed is not reported', {}, { seed: 'into-empty', report: false }],
    [
      'typing held back over an empty copy goes after the seed and is reported',
      { shared: doc('Early'), held: true },
      { seed: 'under-typing', report: true },
    ],
    ['typing held back that was deleted again: the seed alone', { held: true }, { seed: 'into-empty', report: false }],
    [
      'held typing while a local copy arrived: no seed, the merged document is reported',
      { shared: doc('Copy', 'Early'), held: true, onlyOwnChanges: false },
      { seed: 'none', report: true },
    ],
    [
      'a copy that holds what the stored content lacks is reported',
      { shared: doc('Stored line', 'Unsaved'), onlyOwnChanges: false },
      { seed: 'none', report: true },
    ],
    [
      'a copy equal to the stored content is not',
      { shared: STORED, onlyOwnChanges: false },
      { seed: 'none', report: false },
    ],
    [
      'already decided by an early report: no seed even into an empty document',
      { decided: true },
      { seed: 'none', report: false },
    ],
    ['a new page with nothing typed: nothing', { stored: EMPTY_DOC }, { seed: 'none', report: false }],
    [
      'an empty copy of a page with empty stored content: nothing',
      { stored: null, onlyOwnChanges: false },
      { seed: 'none', report: false },
    ],
  ])('%s', (_name, input, plan) => {
    expect(planSettle({ ...base, ...input }, same)).toEqual(plan);
  });

  it.each<[string, JSONContent, unknown, boolean]>([
    [
      'absent attributes count as their defaults',
      { type: 'doc', content: [{ type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'T' }] }] },
      { type: 'doc', content: [{ type: 'heading', content: [{ type: 'text', text: 'T' }] }] },
      true,
    ],
    ['key order does not matter', STORED, JSON.parse(JSON.stringify({ content: STORED.content, type: 'doc' })), true],
    ['other text differs', doc('Stored line!'), STORED, false],
    ['an unknown node in the stored content differs', STORED, { type: 'doc', content: [{ type: 'nonsense' }] }, false],
    ['an empty document equals missing stored content', EMPTY_DOC, null, true],
  ])('comparing with the stored content: %s', (_name, shared, stored, equal) => {
    expect(sameAsStoredContent(schema, shared, stored)).toBe(equal);
  });
});

describe('seeding over own typing', () => {
  const text = (d: Y.Doc) =>
    PmNode.fromJSON(schema, yXmlFragmentToProsemirrorJSON(d.getXmlFragment(COLLAB_FIELD))).toJSON() as JSONContent;

  it('tells own changes from a copy, a seed or another client', () => {
    const own = new Y.Doc();
    expect(holdsOnlyOwnChanges(own)).toBe(true);
    own.getXmlFragment(COLLAB_FIELD).insert(0, [new Y.XmlElement('horizontalRule')]);
    expect(holdsOnlyOwnChanges(own)).toBe(true);
    Y.applyUpdate(own, seedUpdate(schema, STORED));
    expect(holdsOnlyOwnChanges(own)).toBe(false);
  });

  it('gives the same seed items as a client seeding an empty document: merged, the stored content is there once', () => {
    const early = new Y.Doc();
    const fragment = early.getXmlFragment(COLLAB_FIELD);
    const typed = new Y.XmlElement('paragraph');
    typed.insert(0, [new Y.XmlText('Early')]);
    fragment.insert(0, [typed]);
    seedOverOwnChanges(early, schema, STORED);
    expect(text(early)).toEqual(STORED);

    const other = new Y.Doc();
    seedIfEmpty(other, schema, STORED);
    Y.applyUpdate(other, Y.encodeStateAsUpdate(early));
    Y.applyUpdate(early, Y.encodeStateAsUpdate(other));
    expect(text(other)).toEqual(STORED);
    expect(text(early)).toEqual(STORED);
  });
});
