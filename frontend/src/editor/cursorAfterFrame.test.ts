import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { Plugin } from '@tiptap/pm/state';
import { ySyncPluginKey, relativePositionToAbsolutePosition } from 'y-prosemirror';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { COLLAB_FIELD, editorExtensions } from './extensions';
import { NO_FRAME_WAIT_MS, afterNextFrame, updatesAfterFrame, type Schedule } from './cursorAfterFrame';

const editors: Editor[] = [];
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  document.body.innerHTML = '';
  vi.useRealTimers();
});

const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });

/** A schedule whose runs the test starts itself. */
function heldSchedule() {
  const held = new Set<() => void>();
  const schedule: Schedule = (run) => {
    held.add(run);
    return () => held.delete(run);
  };
  const runAll = () => {
    const runs = [...held];
    held.clear();
    runs.forEach((run) => run());
  };
  return { schedule, held, runAll };
}

/** A focused editor on a shared document, as the page view builds it. */
function sharedEditor() {
  const doc = new Y.Doc();
  const awareness = new Awareness(doc);
  const element = document.createElement('div');
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: editorExtensions({
      collaboration: {
        document: doc,
        provider: { awareness } as unknown as HocuspocusProvider,
        user: { name: 'Ada', color: '#34d399' },
      },
    }),
  });
  editors.push(editor);
  editor.commands.setContent({ type: 'doc', content: [para('alpha'), para('beta')] });
  editor.view.dom.focus();
  // The caret the others see, as a position in this editor.
  const published = (): number | null => {
    const cursor = (awareness.getLocalState() as { cursor?: { head: unknown } } | null)?.cursor;
    if (!cursor) return null;
    const binding = ySyncPluginKey.getState(editor.state)!.binding;
    return relativePositionToAbsolutePosition(
      doc,
      doc.getXmlFragment(COLLAB_FIELD),
      Y.createRelativePositionFromJSON(cursor.head),
      binding.mapping,
    );
  };
  return { editor, awareness, published };
}

describe('the local caret published after the frame', () => {
  it('reaches the awareness after the editor update, with the caret as it stands then, not within it', async () => {
    const { editor, awareness, published } = sharedEditor();
    editor.commands.setTextSelection(3);
    await vi.waitFor(() => expect(published()).toBe(3));
    const changes = vi.fn();
    awareness.on('change', changes);

    editor.commands.insertContentAt(3, 'XY');
    editor.commands.setTextSelection(9);
    editor.commands.setTextSelection(2);
    // Within the updates' own work nothing is published...
    expect(changes).not.toHaveBeenCalled();
    // ...and after the frame, once, where the caret stands after the last of them.
    await vi.waitFor(() => expect(published()).toBe(2));
    expect(changes).toHaveBeenCalledTimes(1);
    expect(editor.state.doc.textContent).toBe('alXYphabeta');
  });

  it('runs one update per burst with the view as it is then, and none once the view is gone', () => {
    const { schedule, held, runAll } = heldSchedule();
    const seen: string[] = [];
    const plugin = new Plugin({
      view: () => ({
        update: (view) => seen.push(view.state.doc.textContent),
        destroy: () => seen.push('destroyed'),
      }),
    });
    const element = document.createElement('div');
    document.body.append(element);
    const editor = new Editor({ element, extensions: editorExtensions(), content: '<p>a</p>' });
    editors.push(editor);
    editor.registerPlugin(updatesAfterFrame(plugin, schedule));

    editor.commands.insertContentAt(2, 'b');
    editor.commands.insertContentAt(3, 'c');
    expect(held.size).toBe(1);
    expect(seen).toEqual([]);
    runAll();
    expect(seen).toEqual(['abc']);

    editor.commands.insertContentAt(4, 'd');
    expect(held.size).toBe(1);
    editor.destroy();
    expect(held.size).toBe(0);
    runAll();
    expect(seen).toEqual(['abc', 'destroyed']);
  });

  it('leaves a plugin without a view as it is', () => {
    const plugin = new Plugin({ props: {} });
    expect(updatesAfterFrame(plugin)).toBe(plugin);
  });
});

describe('afterNextFrame', () => {
  it('runs in the task after the next frame', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const run = vi.fn();
    afterNextFrame(run);
    vi.advanceTimersToNextFrame();
    expect(run).not.toHaveBeenCalled();
    // The task after it (a fake zero delay takes a millisecond).
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(NO_FRAME_WAIT_MS * 2);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no frame comes (a hidden window): after the wait', false, 1],
    ['it was cancelled: never', true, 0],
  ])('when %s', (_what, cancelled, runs) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('requestAnimationFrame', () => 1);
    vi.stubGlobal('cancelAnimationFrame', () => {});
    try {
      const run = vi.fn();
      const cancel = afterNextFrame(run);
      if (cancelled) cancel();
      vi.advanceTimersByTime(NO_FRAME_WAIT_MS - 1);
      expect(run).not.toHaveBeenCalled();
      vi.advanceTimersByTime(NO_FRAME_WAIT_MS);
      expect(run).toHaveBeenCalledTimes(runs);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
