import { describe, expect, it, vi } from 'vitest';
import { createShortcutDispatcher } from './shortcutDispatcher';
import { SHORTCUT_BINDINGS, type KeyLike, type ShortcutId, type ShortcutPhase } from './shortcutTable';

const key = (k: Partial<KeyLike>) => ({
  key: '',
  code: '',
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...k,
});

// Each row: what is registered (a trailing '!' declines the key), the key and phase, which handlers run,
// and whether the key's default and its propagation were stopped.
describe('shortcut dispatcher', () => {
  it.each<[string, (ShortcutId | `${ShortcutId}!`)[], Partial<KeyLike>, ShortcutPhase, string[], boolean, boolean]>([
    [
      'a dialog takes Escape from the screens under it',
      ['closeSearch', 'closeNotifications', 'cancelConfirm'],
      { key: 'Escape' },
      'bubble',
      ['cancelConfirm'],
      true,
      false,
    ],
    [
      'one layer: every handler runs',
      ['closeSearch', 'closeNotifications'],
      { key: 'Escape' },
      'bubble',
      ['closeSearch', 'closeNotifications'],
      true,
      false,
    ],
    [
      'a declining handler leaves the key to the layer below',
      ['acceptConfirm!', 'openSearchResult'],
      { key: 'Enter' },
      'bubble',
      ['openSearchResult'],
      true,
      false,
    ],
    ['nothing handles it: the default stays', ['openSearchResult!'], { key: 'Enter' }, 'bubble', [], false, false],
    [
      'only rows of the phase run',
      ['closePeek', 'cancelConfirm'],
      { key: 'Escape' },
      'capture',
      ['closePeek'],
      true,
      true,
    ],
    [
      'the peek panel and the reference close on one Escape',
      ['closeShortcuts', 'closePeek'],
      { key: 'Escape' },
      'capture',
      ['closeShortcuts', 'closePeek'],
      true,
      true,
    ],
    [
      'a row without preventDefault leaves the default',
      ['dismissPromo'],
      { key: 'Escape' },
      'bubble',
      ['dismissPromo'],
      false,
      false,
    ],
    [
      'modifiers are part of the key',
      ['openSearch', 'newPage', 'savePage'],
      { key: 'k', ctrlKey: true, altKey: true },
      'bubble',
      [],
      false,
      false,
    ],
    [
      'Cmd works as Ctrl',
      ['openSearch', 'newPage'],
      { key: 'K', metaKey: true },
      'bubble',
      ['openSearch'],
      true,
      false,
    ],
    [
      'Shift+Ctrl+N is not a new page',
      ['newPage', 'savePage'],
      { key: 'N', ctrlKey: true, shiftKey: true },
      'bubble',
      [],
      false,
      false,
    ],
    [
      'the frame keys match by code as well',
      ['toggleShortcuts', 'toggleSidebar'],
      { key: '>', code: 'Period', ctrlKey: true },
      'capture',
      ['toggleShortcuts'],
      true,
      false,
    ],
  ])('%s', (_name, registered, pressed, phase, ran, prevented, stopped) => {
    const dispatcher = createShortcutDispatcher();
    const calls: string[] = [];
    for (const entry of registered) {
      const id = entry.replace('!', '') as ShortcutId;
      dispatcher.register(SHORTCUT_BINDINGS[id], () => {
        if (entry.endsWith('!')) return false;
        calls.push(id);
      });
    }
    const e = { ...key(pressed), preventDefault: vi.fn(), stopPropagation: vi.fn() };
    dispatcher.dispatch(e, phase);
    expect(calls).toEqual(ran);
    expect(e.preventDefault).toHaveBeenCalledTimes(prevented ? 1 : 0);
    expect(e.stopPropagation).toHaveBeenCalledTimes(stopped ? 1 : 0);
  });

  it('forgets a handler once it unregisters', () => {
    const dispatcher = createShortcutDispatcher();
    const run = vi.fn();
    const unregister = dispatcher.register(SHORTCUT_BINDINGS.closeSearch, run);
    unregister();
    dispatcher.dispatch({ ...key({ key: 'Escape' }), preventDefault: vi.fn(), stopPropagation: vi.fn() }, 'bubble');
    expect(run).not.toHaveBeenCalled();
    expect(dispatcher.size).toBe(0);
  });
});
