import { beforeEach, describe, expect, it } from 'vitest';
import { ALL_EMOJIS, EMOJI_CATEGORIES, searchEmojis } from './emojiData';
import { activeSection, scrollTopForSection } from './pickerScroll';
import { getRecentEmojis, recordRecentEmoji } from './recentEmojis';

describe('emoji table', () => {
  it('has 300 distinct emojis in eight categories of the expected sizes, each with keywords', () => {
    expect(EMOJI_CATEGORIES.map((c) => [c.id, c.emojis.length])).toEqual([
      ['smileys', 43],
      ['people', 30],
      ['animals', 38],
      ['food', 24],
      ['activities', 28],
      ['travel', 28],
      ['objects', 55],
      ['symbols', 54],
    ]);
    expect(new Set(ALL_EMOJIS.map((e) => e.emoji)).size).toBe(300);
    expect(ALL_EMOJIS.every((e) => e.keywords.length > 0 && e.keywords.every((k) => k === k.toLowerCase()))).toBe(true);
  });

  it('searches keywords and characters', () => {
    expect(searchEmojis('cat').map((e) => e.emoji)).toContain('🐱');
    expect(searchEmojis(' STAR ').map((e) => e.emoji)[0]).toBe('🤩');
    expect(searchEmojis('🐱').map((e) => e.emoji)).toEqual(['🐱']);
    expect(searchEmojis('zzzzqq')).toEqual([]);
  });
});

describe('recent emojis', () => {
  beforeEach(() => localStorage.clear());
  it('keeps sixteen, newest first, without duplicates', () => {
    const picks = ALL_EMOJIS.slice(0, 17).map((e) => e.emoji);
    picks.forEach(recordRecentEmoji);
    const list = getRecentEmojis();
    expect(list).toHaveLength(16);
    expect(list[0]).toBe(picks[16]);
    expect(list).not.toContain(picks[0]);
    recordRecentEmoji(picks[5]);
    expect(getRecentEmojis()[0]).toBe(picks[5]);
    expect(getRecentEmojis()).toHaveLength(16);
  });
});

describe('tab scrolling', () => {
  // Section tops as the grid reports them: its 8 px padding, then sections of 120, 200 and 90 px.
  const sections = [
    ['recent', 8],
    ['smileys', 128],
    ['people', 328],
  ] as const;

  it.each([
    [8, 4],
    [128, 124],
    [2, 0],
  ])('a section at %i px scrolls the grid to %i px', (top, scrollTop) => {
    expect(scrollTopForSection(top)).toBe(scrollTop);
  });

  it.each([
    [0, 'recent'],
    [4, 'recent'],
    [63, 'recent'],
    [65, 'smileys'],
    [124, 'smileys'],
    [324, 'people'],
    [900, 'people'],
  ])('at scroll %i px the active tab is %s', (scrollTop, tab) => {
    expect(activeSection(sections, scrollTop)).toBe(tab);
  });

  it('a tab jump makes its own tab the active one', () => {
    for (const [tab, top] of sections) expect(activeSection(sections, scrollTopForSection(top))).toBe(tab);
  });

  it('has no active tab without sections', () => {
    expect(activeSection([], 40)).toBeNull();
  });
});
