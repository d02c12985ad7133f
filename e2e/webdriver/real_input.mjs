// Mouse and keyboard through the X server (xdotool), as a person drives the window, instead of
// the events WebDriver puts into the page. Positions are the page's CSS pixels: the offset of the
// web view inside the window is measured once, by moving the pointer to a few places until two in
// a row agree on where the page saw it. Called from the test's own thread only; needs the display
// the window runs on.
import { execFileSync } from 'node:child_process';
import { waitFor } from './webdriver.mjs';

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

/** The program's windows on the display that are mapped, or none. */
const visibleWindows = (pid) => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', pid).split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

/** Width times height of a window on the display, or 0 once it is gone. */
const area = (id) => {
  try {
    const size = /Geometry: (\d+)x(\d+)/.exec(xdotool('getwindowgeometry', id));
    return size ? Number(size[1]) * Number(size[2]) : 0;
  } catch {
    return 0;
  }
};

// Places the offset is measured at: no two steps between them alike, so that readings of an
// earlier move can never agree with each other.
const PROBES = [
  [260, 240],
  [300, 270],
  [280, 300],
];
const MAX_PROBES = 12;

/**
 * The web view's offset in the window: the pointer is moved to probe after probe until two in a
 * row give the same offset. One reading alone is not enough: a move can reach the page twice, the
 * second time late (the view turns the pointer's entry into the window into a move of its own),
 * and the last move the page saw after a probe may then still be the one before it.
 */
async function measureOffset(window, movesSeen, movesSince) {
  const readings = [];
  for (let i = 0; i < MAX_PROBES; i++) {
    const probe = PROBES[i % PROBES.length];
    const from = await movesSeen();
    xdotool('mousemove', '--window', window, probe[0], probe[1]);
    const moves = await waitFor('the page to see the probe', async () => {
      const seen = await movesSince(from);
      return seen.length > 0 ? seen : null;
    });
    const [x, y] = moves[moves.length - 1];
    const offset = [probe[0] - x, probe[1] - y];
    const before = readings.at(-1);
    readings.push(offset);
    if (before && before[0] === offset[0] && before[1] === offset[1]) return offset;
  }
  throw new Error(`the page's pointer readings never agreed on an offset: ${JSON.stringify(readings)}`);
}

/** The program's visible top-level window and the web view's offset inside it. */
export async function realInput(session, pid) {
  const ids = await waitFor('the program window on the display', () => {
    const found = visibleWindows(pid);
    return found.length > 0 ? found : null;
  });
  // A tooltip or menu left up by the step before is a window of the program too: the main window
  // is the largest one, whose origin stays where the page is.
  const window = ids.reduce((best, id) => (area(id) > area(best) ? id : best));
  xdotool('windowfocus', '--sync', window);
  // Every move the page sees, in order; a push is cheap enough to leave the timing as it is.
  await session.execute(`
    if (!window.__pointerMoves) {
      addEventListener('mousemove', (e) => { window.__pointerMoves.push([e.clientX, e.clientY]); }, { capture: true });
    }
    window.__pointerMoves = [];`);
  const movesSince = (from) => session.execute('return window.__pointerMoves.slice(arguments[0])', [from]);
  const movesSeen = () => session.execute('return window.__pointerMoves.length');
  // The first moves may reach the page before it listens or be merged; go on until it sees one.
  let nudge = 0;
  await waitFor('the page to see the pointer', async () => {
    if ((await movesSeen()) > 0) return true;
    nudge = 1 - nudge;
    xdotool('mousemove', '--window', window, 200 + nudge, 200);
    return false;
  });
  const offset = await measureOffset(window, movesSeen, movesSince);
  const centre = (css) =>
    session.execute(
      `const el = document.querySelector(arguments[0]);
       if (!el) return null;
       const r = el.getBoundingClientRect();
       return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
      [css],
    );
  // `where` is a CSS selector (the centre of its first element) or a point of the page.
  const press = async (where, button) => {
    const at = Array.isArray(where) ? where : await waitFor(`${where} on screen`, () => centre(where));
    xdotool('windowfocus', '--sync', window);
    xdotool('mousemove', '--window', window, at[0] + offset[0], at[1] + offset[1]);
    xdotool('click', button);
    return at;
  };
  return {
    window,
    /** The program's mapped windows: the main window, and a menu while one is up. */
    windows: () => visibleWindows(pid),
    /** Presses and releases the left button at the centre of the first element matching `css`. */
    click: (css) => press(css, 1),
    /** The same with the right button (at `css`, or at a point [x, y] of the page), which opens
     * the window's context menu there. */
    rightClick: (css) => press(css, 3),
    /** Types `text` with the keyboard, one key at a time. */
    type(text) {
      xdotool('type', '--delay', 40, text);
    },
    /** Presses a key combination such as "ctrl+Return". */
    key(combo) {
      xdotool('key', combo);
    },
  };
}
