import { afterEach, describe, expect, it, vi } from 'vitest';
import { findMentionChip, MENTION_RETRY_MS, searchForMention } from './mentionSearch';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function chipAfter(ms: number | null, userId = 'u1') {
  if (ms === null) return;
  setTimeout(() => {
    document.body.innerHTML = `<span data-mention-user-id="other"></span><span data-mention-user-id="${userId}" id="chip"></span>`;
  }, ms);
}

describe('mention search', () => {
  it.each([
    ['already on the page', 0, true],
    ['appearing after 1 s', 1000, true],
    ['appearing just before the time runs out', 9_800, true],
    ['appearing after the time ran out', 10_500, false],
    ['never appearing', null, false],
  ])('a chip %s is found: %s', async (_case, appearsAt, found) => {
    vi.useFakeTimers({ now: 0 });
    chipAfter(appearsAt);
    if (appearsAt === 0) await vi.advanceTimersByTimeAsync(0);
    const onFound = vi.fn();
    const find = vi.fn(() => findMentionChip(document, 'u1'));
    searchForMention({ find, onFound });
    await vi.advanceTimersByTimeAsync(12_000);
    expect(onFound).toHaveBeenCalledTimes(found ? 1 : 0);
    if (found) expect(onFound.mock.calls[0][0].id).toBe('chip');
    // It stops looking once found, and once the time has run out.
    const calls = find.mock.calls.length;
    await vi.advanceTimersByTimeAsync(3_000);
    expect(find.mock.calls.length).toBe(calls);
  });

  it('stops when told to (another page opened)', async () => {
    vi.useFakeTimers({ now: 0 });
    chipAfter(1000);
    const onFound = vi.fn();
    const find = vi.fn(() => findMentionChip(document, 'u1'));
    const stop = searchForMention({ find, onFound });
    await vi.advanceTimersByTimeAsync(MENTION_RETRY_MS * 2);
    stop();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(onFound).not.toHaveBeenCalled();
    expect(find).toHaveBeenCalledTimes(3);
  });
});
