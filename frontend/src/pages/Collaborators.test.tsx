import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Collaborators } from './Collaborators';

describe('collaborator avatars', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('the active ring pulses after the user acts and stops while the cursor only sits there; acting again brings it back', () => {
    const awareness = new Awareness(new Y.Doc());
    // The awareness keeps a clock of its own; the component must add none once the ring stopped.
    const ownTimers = vi.getTimerCount();
    awareness.setLocalState({ user: { name: 'ada', color: '#34d399' } });
    const { unmount } = render(<Collaborators provider={{ awareness } as unknown as HocuspocusProvider} />);
    const avatar = () => screen.getByTestId('collaborator-avatar');
    const ring = () => screen.queryByTestId('collaborator-ring');
    expect(avatar().title).toBe('ada (idle)');
    expect(ring()).toBeNull();

    act(() => awareness.setLocalStateField('cursor', { anchor: 1, head: 1 }));
    expect(avatar().title).toBe('ada (active)');
    expect(ring()).not.toBeNull();

    act(() => vi.advanceTimersByTime(4000));
    act(() => awareness.setLocalStateField('cursor', { anchor: 2, head: 2 }));
    act(() => vi.advanceTimersByTime(4000));
    expect(ring(), 'a later act keeps it going').not.toBeNull();

    act(() => vi.advanceTimersByTime(1100));
    expect(ring()).toBeNull();
    // The dot stays green: nothing changed in the awareness since the cursor was there.
    expect(avatar().title).toBe('ada (active)');
    expect(vi.getTimerCount(), 'nothing left ticking').toBe(ownTimers);

    act(() => awareness.setLocalStateField('cursor', { anchor: 3, head: 3 }));
    expect(ring()).not.toBeNull();
    unmount();
    expect(vi.getTimerCount()).toBe(ownTimers);
    awareness.destroy();
  });
});
