import { describe, expect, it, vi } from 'vitest';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { othersOnlyAwareness } from './othersAwareness';

describe('othersOnlyAwareness', () => {
  it('passes on changes to other clients only, and lets its listeners go', () => {
    const local = new Awareness(new Y.Doc());
    const other = new Awareness(new Y.Doc());
    const seen = othersOnlyAwareness(local);
    const heard = vi.fn();
    seen.on('change', heard);

    seen.setLocalStateField('cursor', { anchor: 1, head: 1 });
    local.setLocalStateField('cursor', { anchor: 2, head: 2 });
    expect(heard).not.toHaveBeenCalled();
    expect(seen.getLocalState()).toEqual(local.getLocalState());

    other.setLocalStateField('cursor', { anchor: 5, head: 5 });
    applyAwarenessUpdate(local, encodeAwarenessUpdate(other, [other.clientID]), 'remote');
    expect(heard).toHaveBeenCalledTimes(1);
    expect(heard.mock.calls[0][0].updated.concat(heard.mock.calls[0][0].added)).toContain(other.clientID);

    seen.off('change', heard);
    other.setLocalStateField('cursor', { anchor: 6, head: 6 });
    applyAwarenessUpdate(local, encodeAwarenessUpdate(other, [other.clientID]), 'remote');
    expect(heard).toHaveBeenCalledTimes(1);
    local.destroy();
    other.destroy();
  });
});
