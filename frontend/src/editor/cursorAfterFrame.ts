// The local caret reaches the others after the key's frame is drawn, not within the key. The cursor
// plugin publishes the caret on every editor update: it turns the selection into shared-document
// positions (a walk over every block before the caret), sets the awareness field, and every awareness
// listener (avatars, remote cursors, the provider's message) runs with it. None of that is needed to
// draw the typed character, so it waits for the frame, and a burst of updates publishes once, with
// the caret as it stands by then. Focus changes still publish at once (the plugin's own listeners).
import { Plugin, type PluginView } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

/** Runs `run` later; returns the cancel. */
export type Schedule = (run: () => void) => () => void;

/**
 * A window that draws no frame (hidden, minimised) still publishes, after this long; a visible one
 * publishes in the task after its next frame, well before.
 */
export const NO_FRAME_WAIT_MS = 200;

/** Runs `run` in the task after the next frame, or after `NO_FRAME_WAIT_MS` when no frame comes. */
export const afterNextFrame: Schedule = (run) => {
  let done = false;
  let task: ReturnType<typeof setTimeout> | undefined;
  const finish = () => {
    if (done) return;
    done = true;
    cancel();
    run();
  };
  const frame = requestAnimationFrame(() => {
    task = setTimeout(finish, 0);
  });
  const fallback = setTimeout(finish, NO_FRAME_WAIT_MS);
  const cancel = () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(task);
    clearTimeout(fallback);
  };
  return cancel;
};

/** `plugin` with its view's updates run by `schedule`, one at a time; nothing runs after the view is gone. */
export function updatesAfterFrame(plugin: Plugin, schedule: Schedule = afterNextFrame): Plugin {
  const makeView = plugin.spec.view;
  if (!makeView) return plugin;
  return new Plugin({
    ...plugin.spec,
    view(view: EditorView): PluginView {
      const inner = makeView(view);
      let cancel: (() => void) | null = null;
      return {
        update(_view, prevState) {
          // The pending run reads the view as it is when it runs, so it stands for this update too.
          if (cancel) return;
          cancel = schedule(() => {
            cancel = null;
            inner.update?.(view, prevState);
          });
        },
        destroy() {
          cancel?.();
          cancel = null;
          inner.destroy?.();
        },
      };
    },
  });
}
