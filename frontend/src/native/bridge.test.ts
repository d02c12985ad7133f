import { afterEach, describe, expect, it } from 'vitest';
import { fakeBridge } from '../offline/testing/fakes';
import { CommandError, invoke, isDesktop, listen, setBridge } from './bridge';

describe('bridge', () => {
  afterEach(() => setBridge(null));

  it('is not desktop without a native side and rejects invocations', async () => {
    expect(isDesktop()).toBe(false);
    await expect(invoke('greet', { name: 'x' })).rejects.toBeInstanceOf(CommandError);
    expect(listen('sync-status', () => {})).toBeTypeOf('function');
  });

  it('passes answers through and turns string rejections into CommandError messages', async () => {
    setBridge(fakeBridge({ greet: (a) => `Hello, ${String(a.name)}! Welcome to Ombry Desktop.` }));
    await expect(invoke<string>('greet', { name: 'World' })).resolves.toBe('Hello, World! Welcome to Ombry Desktop.');
    await expect(invoke('nope')).rejects.toThrow('Command nope not found');
  });

  it('delivers events until unlistened', () => {
    const bridge = fakeBridge({});
    setBridge(bridge);
    const seen: unknown[] = [];
    const unlisten = listen('sync-status', (p) => seen.push(p));
    bridge.emit('sync-status', { status: 'synced', pending: 0 });
    unlisten();
    bridge.emit('sync-status', { status: 'offline', pending: 1 });
    expect(seen).toEqual([{ status: 'synced', pending: 0 }]);
  });
});
