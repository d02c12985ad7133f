import { afterEach, describe, expect, it, vi } from 'vitest';
import { AWAY_ATTRIBUTE, isAway, pauseLoopsWhileAway } from './awayPause';

describe('looping animations while the window is away', () => {
  it.each<[boolean, DocumentVisibilityState, boolean]>([
    [true, 'visible', false],
    [false, 'visible', true],
    [true, 'hidden', true],
    [false, 'hidden', true],
  ])('focused %s, %s: away %s', (focused, visibility, away) => {
    expect(isAway(focused, visibility)).toBe(away);
  });

  const stops: (() => void)[] = [];
  afterEach(() => {
    stops.splice(0).forEach((stop) => stop());
    vi.restoreAllMocks();
    document.documentElement.removeAttribute(AWAY_ATTRIBUTE);
  });
  const away = () => document.documentElement.hasAttribute(AWAY_ATTRIBUTE);

  it('follows blur, focus and a hidden page on the root element, and stops following when told', () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const stop = pauseLoopsWhileAway();
    stops.push(stop);
    expect(away(), 'starts in the background').toBe(true);
    window.dispatchEvent(new Event('focus'));
    expect(away()).toBe(false);
    window.dispatchEvent(new Event('blur'));
    expect(away()).toBe(true);
    window.dispatchEvent(new Event('focus'));
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(away(), 'minimised').toBe(true);
    visibility = 'visible';
    vi.mocked(document.hasFocus).mockReturnValue(true);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(away()).toBe(false);
    stops.pop()?.();
    window.dispatchEvent(new Event('blur'));
    expect(away()).toBe(false);
  });
});
