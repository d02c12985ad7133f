// @vitest-environment node
// The data layer against the real development service and the real native core (ombry-cmd).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from '../api/types';
import { invoke, setBridge } from '../native/bridge';
import { DesktopApiClient } from './desktopApiClient';
import {
  freePort,
  installLocalStorage,
  pageDirtyFlag,
  removeDir,
  startCmdBridge,
  startDevService,
  tempDir,
  wireUnavailable,
} from './testing/nodeHarness.mjs';
import type { SyncQueueEntry } from './syncTypes';

const unavailable = await wireUnavailable();
if (unavailable) console.warn(`[wire tests skipped] ${unavailable}`);

const queue = async () => JSON.parse(await invoke<string>('get_sync_queue_entries')) as SyncQueueEntry[];

function setNetworkFlag(onLine: boolean) {
  Object.defineProperty(globalThis, 'navigator', { value: { onLine }, configurable: true, writable: true });
}

describe.skipIf(unavailable !== null)('against the development service and ombry-cmd', () => {
  let cmdDir: string;
  let svcDir: string;
  let port: number;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let native: ReturnType<typeof startCmdBridge>;
  let client: DesktopApiClient;
  let workspaceId: string;

  beforeAll(async () => {
    installLocalStorage();
    setNetworkFlag(true);
    cmdDir = tempDir('ombry-wire-cmd-');
    svcDir = tempDir('ombry-wire-svc-');
    port = await freePort();
    service = await startDevService(svcDir, port);
    native = startCmdBridge(cmdDir);
    setBridge(native.bridge);
    client = new DesktopApiClient(service.baseUrl, { background: false });
    await client.register('wire@example.test', 'Wire-test-passw0rd', 'Wire', true);
    const workspaces = await client.listWorkspaces();
    workspaceId = workspaces[0].id;
  }, 30_000);

  afterAll(async () => {
    setBridge(null);
    await native?.close();
    await service?.stop();
    removeDir(cmdDir);
    removeDir(svcDir);
  });

  it('a rename while the service is down is queued, and one replay brings it to the service', async () => {
    const page = await client.createPage(workspaceId, { title: 'Before' });
    await queue(); // the background cache write has been answered
    await service.stop();

    const renamed = await client.updatePage(page.id, { title: 'After' });
    expect(renamed.title).toBe('After');
    expect((await queue()).map((e) => [e.operation, e.entity_id])).toEqual([['updatePage', page.id]]);
    expect(pageDirtyFlag(cmdDir, page.id)).toBe(1);

    service = await startDevService(svcDir, port);
    await client.replaySyncQueue();
    expect(await queue()).toEqual([]);
    expect(pageDirtyFlag(cmdDir, page.id)).toBe(0);
    expect((await client.server.getPage(page.id)).title).toBe('After');
  }, 30_000);

  it('a page created offline with a child created offline arrives as parent and child', async () => {
    setNetworkFlag(false);
    const parent = await client.createPage(workspaceId, { title: 'Offline parent' });
    const child = await client.createPage(workspaceId, { title: 'Offline child', parent_id: parent.id });
    await client.updatePage(parent.id, { title: 'Offline parent, renamed' });
    expect(child.parent_id).toBe(parent.id);
    setNetworkFlag(true);

    await client.replaySyncQueue();
    expect(await queue()).toEqual([]);
    const onService = await client.server.listPages(workspaceId);
    const serviceParent = onService.find((p) => p.title === 'Offline parent, renamed');
    const serviceChild = onService.find((p) => p.title === 'Offline child');
    expect(serviceParent).toBeDefined();
    expect(serviceChild?.parent_id).toBe(serviceParent?.id);
    expect(serviceParent?.id).not.toBe(parent.id);

    // The local copies made way for the service's: nothing is listed twice.
    const cached = JSON.parse(await invoke<string>('get_cached_pages', { workspace_id: workspaceId })) as Page[];
    expect(
      cached
        .filter((p) => p.title.startsWith('Offline'))
        .map((p) => p.id)
        .sort(),
    ).toEqual([serviceParent!.id, serviceChild!.id].sort());
    // An open screen that still holds the local id reaches the service's page.
    expect((await client.getPage(parent.id)).id).toBe(serviceParent!.id);
  }, 30_000);

  it('an offline upload and the page edit that uses it reach the service with the service URL', async () => {
    const page = await client.createPage(workspaceId, { title: 'With image' });
    setNetworkFlag(false);
    const upload = await client.uploadFile(workspaceId, new File(['plain bytes'], 'note.txt', { type: 'text/plain' }));
    await client.updatePage(page.id, {
      content: { type: 'doc', content: [{ type: 'paragraph', attrs: { href: upload.url } }] },
    });
    setNetworkFlag(true);

    await client.replaySyncQueue();
    expect(await queue()).toEqual([]);
    const content = JSON.stringify((await client.server.getPage(page.id)).content);
    expect(content).not.toContain(upload.url);
    expect(content).toContain(service.baseUrl);
    await expect(invoke('read_pending_upload', { temp_id: upload.id })).rejects.toBeTruthy();
  }, 30_000);

  it('a refusal of the service reaches the caller and queues nothing; a 503 queues the change', async () => {
    const page = await client.createPage(workspaceId, { title: 'Guarded' });
    const inject = (status: number) =>
      fetch(`${service.baseUrl}/__test/faults`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ method: 'PATCH', path: `/api/v1/pages/${page.id}`, status, times: 1 }),
      });
    await inject(403);
    await expect(client.updatePage(page.id, { title: 'Refused' })).rejects.toThrow('403');
    expect(await queue()).toEqual([]);

    await inject(503);
    await expect(client.updatePage(page.id, { title: 'Later' })).resolves.toMatchObject({ title: 'Later' });
    expect((await queue()).map((e) => e.operation)).toEqual(['updatePage']);
    await client.replaySyncQueue();
    expect((await client.server.getPage(page.id)).title).toBe('Later');
  }, 30_000);

  it('an entry the service answers 404 is marked failed and the run goes on', async () => {
    const page = await client.createPage(workspaceId, { title: 'Kept' });
    await invoke('enqueue_sync_entry', {
      operation: 'updatePage',
      entity_type: 'page',
      entity_id: 'no-such-page',
      payload: '{"title":"x"}',
    });
    setNetworkFlag(false);
    await client.updatePage(page.id, { title: 'Kept and renamed' });
    setNetworkFlag(true);

    await client.replaySyncQueue();
    const left = await queue();
    expect(left.map((e) => [e.entity_id, e.retries])).toEqual([['no-such-page', 1]]);
    expect(left[0].last_error).toBeTruthy();
    expect((await client.server.getPage(page.id)).title).toBe('Kept and renamed');
    await invoke('delete_sync_queue_entry', { entry_id: left[0].id });
  }, 30_000);
});
