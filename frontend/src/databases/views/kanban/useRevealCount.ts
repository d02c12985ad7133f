// How many cards each column of a board shows: a few more every frame until the longest column is
// whole, so opening a large board never renders it in one frame.
import { useEffect, useState } from 'react';
import { REVEAL_AT_ONCE, nextRevealCount } from './kanbanRules';

export function useRevealCount(longest: number): number {
  const [shown, setShown] = useState(() => (longest <= REVEAL_AT_ONCE ? Infinity : 0));
  const whole = shown >= longest;
  useEffect(() => {
    if (whole) return;
    const frame = requestAnimationFrame(() => setShown((s) => nextRevealCount(s, longest)));
    return () => cancelAnimationFrame(frame);
  }, [whole, shown, longest]);
  return shown;
}
