import { describe, expect, it } from 'vitest';
import { sharedMaxWidth } from './sharedRules';

describe('shared page width', () => {
  it.each([
    ['sm', 640],
    ['md', 720],
    ['lg', 960],
    ['full', null],
    ['xl', 960],
    [undefined, 960],
  ])('%s → %s', (width, px) => {
    expect(sharedMaxWidth(width)).toBe(px);
  });
});
