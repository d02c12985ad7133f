import { describe, expect, it } from 'vitest';
import { announcesOtherVersion } from './versionPoll';

describe('version poll', () => {
  it('sees another version only in a reply that names one', () => {
    const cases: Array<[unknown, boolean]> = [
      [{ version: '0.1.90' }, false],
      [{ version: '0.1.91' }, true],
      [{ version: '' }, false],
      [{}, false],
      [null, false],
      ['0.1.91', false],
      [{ version: 91 }, false],
    ];
    for (const [reply, expected] of cases) expect(announcesOtherVersion(reply), JSON.stringify(reply)).toBe(expected);
  });
});
