// The page tools against the real development service, and on an open editor.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { ServerApiClient } from '../../api/serverApiClient';
import { ownerContext } from '../testing/ownerContext';
import { saveTokens } from '../../api/tokens';
import { documentExtensions } from '../../editor/extensions';
import { freePort, removeDir, startDevService, tempDir } from '../../offline/testing/nodeHarness.mjs';
import { devserviceBuilt, signUp } from '../../editor/testing/collabHarness.mjs';
import type { AssistantContext, ContextPage } from '../types';
import { executeTool } from './executeTool';

const built = devserviceBuilt();
if (!built) console.warn('[assistant page tool tests skipped] devservice not built (npm --prefix devservice ci)');

const para = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const doc = (...blocks: JSONContent[]): JSONContent => ({ type: 'doc', content: blocks });

describe.skipIf(!built)('page tools against the development service', { timeout: 45_000 }, () => {
  let dataDir: string;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let account: Awaited<ReturnType<typeof signUp>>;
  let api: ServerApiClient;
  let routes: string[];
  let ctx: AssistantContext;

  const run = (name: string, args: Record<string, unknown>, over: Partial<AssistantContext> = {}) =>
    executeTool(name, args, { ...ctx, ...over });
  const result = async (name: string, args: Record<string, unknown>, over: Partial<AssistantContext> = {}) => {
    const outcome = await run(name, args, over);
    expect(outcome, outcome.result).toMatchObject({ success: true });
    return outcome.result.startsWith('{') || outcome.result.startsWith('[')
      ? JSON.parse(outcome.result)
      : outcome.result;
  };
  const stored = async (id: string) => (await api.getPage(id)).content as JSONContent;
  const pageWith = async (content: JSONContent, title = 'P') => {
    const page = await api.createPage(account.workspaceId, { title });
    await api.updatePage(page.id, { content: content as never });
    return page.id;
  };

  beforeAll(async () => {
    dataDir = tempDir('ombry-assistant-');
    const port = await freePort();
    service = await startDevService(dataDir, port);
    account = await signUp(service.baseUrl, 'kivo@example.com', 'Ada');
    saveTokens({ access_token: account.token, refresh_token: account.refresh, expires_in: 3600 });
    api = new ServerApiClient(service.baseUrl);
  }, 90_000);
  afterAll(async () => {
    await service?.stop();
    removeDir(dataDir);
  }, 30_000);
  beforeEach(() => {
    routes = [];
    ctx = ownerContext(account.workspaceId, api, (r) => routes.push(r));
  });

  it('reads a page of 25 blocks whole, and 10 blocks at a time', async () => {
    const id = (await result('create_page', { title: 'Long' })).id as string;
    const markdown = Array.from({ length: 25 }, (_, i) => `Line ${i}`).join('\n');
    expect(await result('set_page_content', { page_id: id, content: markdown })).toBe(
      'Page content updated successfully (25 blocks written)',
    );

    const whole = await result('get_page_content', { page_id: id });
    expect(whole).toMatchObject({ id, title: 'Long', total_blocks: 25, showing_blocks: '0-24' });
    expect(whole.has_more).toBeUndefined();
    expect(whole.content.split('\n')[24]).toBe('[block 24] Line 24');

    const first = await result('get_page_content', { page_id: id, block_count: 10 });
    expect(first).toMatchObject({ showing_blocks: '0-9', has_more: true, next_start_block: 10, remaining_blocks: 15 });
    expect(first.content.split('\n')).toHaveLength(10);
    const second = await result('get_page_content', {
      page_id: id,
      start_block: first.next_start_block,
      block_count: 10,
    });
    expect(second).toMatchObject({ showing_blocks: '10-19', next_start_block: 20, remaining_blocks: 5 });
    expect(second.content.split('\n')[0]).toBe('[block 10] Line 10');
    const third = await result('get_page_content', { page_id: id, start_block: 20, block_count: 10 });
    expect(third).toMatchObject({ showing_blocks: '20-24' });
    expect(third.has_more).toBeUndefined();
  });

  it.each([
    ['🚀 Launch plan', 'Launch plan'],
    ['👩🏽‍🚀✨  Crew', 'Crew'],
    ['🚀 ✨ Two runs', '✨ Two runs'],
    ['🇫🇷 Paris', 'Paris'],
    ['Plain 🚀 title', 'Plain 🚀 title'],
    ['🚀', 'Untitled'],
  ])('creates the title %j as %j', async (given, expected) => {
    const page = await result('create_page', { title: given, icon: '🚀' });
    expect(page).toMatchObject({ title: expected, icon: '🚀', message: `Created page "${expected}" (id: ${page.id})` });
  });

  it('renames without leading emoji and sends only the given fields', async () => {
    const id = (await result('create_page', { title: 'Old', icon: '📄' })).id;
    expect(await result('update_page', { page_id: id, title: '✨ New' })).toMatchObject({
      title: 'New',
      icon: '📄',
      message: 'Updated page "New"',
    });
  });

  it('edits ranges of blocks, with index 0 counted as given', async () => {
    const id = await pageWith(doc(para('a'), para('b'), para('c')));
    const replaced = await result('replace_page_blocks', {
      page_id: id,
      start_index: 0,
      end_index: 1,
      content: '# Title\nx\ny',
    });
    expect(replaced).toMatchObject({ replaced_range: '0-1', old_block_count: 2, new_block_count: 3, total_blocks: 4 });
    expect((await stored(id)).content?.map((b) => b.content?.[0]?.text)).toEqual(['Title', 'x', 'y', 'c']);

    expect(await result('insert_page_blocks', { page_id: id, position: 99, content: 'end' })).toMatchObject({
      inserted_at: 4,
      total_blocks: 5,
    });
    expect(await result('insert_page_blocks', { page_id: id, position: 0, content: 'top' })).toMatchObject({
      inserted_at: 0,
      total_blocks: 6,
    });
    expect(await result('delete_page_blocks', { page_id: id, start_index: 0, end_index: 5 })).toMatchObject({
      deleted_count: 6,
      total_blocks: 1,
    });
    expect(await stored(id)).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
  });

  it('answers each block edit with its summary in a fixed order, the new total last', async () => {
    const id = await pageWith(doc(para('a'), para('b')));
    const answers = [
      await run('replace_page_blocks', { page_id: id, start_index: 1, end_index: 1, content: 'x\ny' }),
      await run('insert_page_blocks', { page_id: id, position: -3, content: 'top' }),
      await run('delete_page_blocks', { page_id: id, start_index: 0, end_index: 1 }),
    ];
    expect(answers).toEqual([
      {
        success: true,
        result: `{"page_id":"${id}","replaced_range":"1-1","old_block_count":1,"new_block_count":2,"total_blocks":3,"message":"Replaced blocks 1-1 (1 blocks) with 2 new blocks. Page now has 3 total blocks."}`,
      },
      {
        success: true,
        result: `{"page_id":"${id}","inserted_at":0,"inserted_count":1,"total_blocks":4,"message":"Inserted 1 blocks at position 0. Page now has 4 total blocks."}`,
      },
      {
        success: true,
        result: `{"page_id":"${id}","deleted_range":"0-1","deleted_count":2,"total_blocks":2,"message":"Deleted blocks 0-1 (2 blocks). Page now has 2 total blocks."}`,
      },
    ]);
  });

  it.each<[string, Record<string, unknown>, string]>([
    [
      'an empty page',
      { start_index: 0, end_index: 0, content: 'x' },
      'Invalid block range: 0-0. Page has 0 blocks (indices 0--1).',
    ],
    [
      'text indices',
      { start_index: '0', end_index: 1, content: 'x' },
      'Missing required parameters: start_index and end_index (must be numbers)',
    ],
    ['no content', { start_index: 0, end_index: 0 }, 'Missing required parameter: content'],
  ])('refuses a replacement on %s', async (_name, args, text) => {
    const id = await pageWith(doc());
    expect(await run('replace_page_blocks', { page_id: id, ...args })).toEqual({ success: false, result: text });
  });

  it('refuses a document the editor would not load and leaves the page as it was', async () => {
    const id = await pageWith(doc(para('keep'), { type: 'widget' }));
    const outcome = await run('replace_page_blocks', { page_id: id, start_index: 0, end_index: 0, content: 'new' });
    expect(outcome.success).toBe(false);
    expect(outcome.result).toMatch(/^The content was not written: it does not fit the page format \(.*widget.*\)/);
    expect(await stored(id)).toEqual(doc(para('keep'), { type: 'widget' }));
  });

  it('appends to a stored page', async () => {
    const id = await pageWith(doc(para('a')), 'Notes');
    expect(await result('append_to_page', { page_id: id, content: '- b\n- c\n\nd' })).toBe(
      'Appended 2 blocks to page "Notes"',
    );
    expect((await stored(id)).content?.map((b) => b.type)).toEqual(['paragraph', 'bulletList', 'paragraph']);
  });

  it('refuses text content on a database page before looking at the content', async () => {
    const pages: ContextPage[] = [{ id: 'db-page', title: '', pageType: 'database' }];
    const set = await run('set_page_content', { page_id: 'db-page' }, { pages });
    expect(set.success).toBe(false);
    expect(set.result).toMatch(
      /^Cannot set content on "Untitled" because it is a database page, not a document page\./,
    );
    expect((await run('append_to_page', { page_id: 'db-page', content: 'x' }, { pages })).result).toMatch(
      /^Cannot append content to "Untitled" because it is a database page/,
    );
  });

  it('moves pages, but never under themselves or their descendants', async () => {
    const top = (await result('create_page', { title: 'Top' })).id;
    const child = (await result('create_page', { title: 'Child', parent_id: top })).id;
    const grandchild = (await result('create_page', { title: 'Grandchild', parent_id: child })).id;
    expect(await run('move_page', { page_id: top, parent_id: top })).toEqual({
      success: false,
      result: `Cannot move page ${top} under itself.`,
    });
    expect((await run('move_page', { page_id: top, parent_id: grandchild })).success).toBe(false);
    expect((await api.getPage(top)).parent_id).toBeNull();
    expect(await result('move_page', { page_id: grandchild, parent_id: top })).toBe(
      `Moved page ${grandchild} under parent ${top}`,
    );
    expect(await result('move_page', { page_id: child, parent_id: null })).toBe(`Moved page ${child} to root level`);
    expect((await api.getPage(child)).parent_id).toBeNull();
    expect((await api.getPage(grandchild)).parent_id).toBe(top);
  });

  it('lists, searches, favours, locks and navigates', async () => {
    const id = (await result('create_page', { title: 'Findable', icon: '🔎' })).id;
    expect((await result('list_pages', {})).find((p: { id: string }) => p.id === id)).toEqual({
      id,
      title: 'Findable',
      icon: '🔎',
      parent_id: null,
      page_type: 'document',
    });
    await api.updatePage(id, { content: doc(para('needle in text')) as never });
    expect((await result('search_pages', { query: 'Findable' }))[0]).toMatchObject({ id, title: 'Findable' });
    expect(await result('add_to_favorites', { page_id: id })).toBe(`Page ${id} added to favorites`);
    expect(await result('remove_from_favorites', { page_id: id })).toBe(`Page ${id} removed from favorites`);
    expect(await result('lock_page', { page_id: id })).toBe(`Page ${id} locked`);
    expect(await result('unlock_page', { page_id: id })).toBe(`Page ${id} unlocked`);
    expect(await result('navigate_to_page', { page_id: id })).toBe(`Navigated to page ${id}`);
    expect(routes).toEqual([`/app/page/${id}`]);
    expect(await result('duplicate_page', { page_id: id })).toMatchObject({
      message: expect.stringMatching(/^Duplicated page\. New page: ".*" \(id: .+\)$/),
    });
    expect(await result('delete_page', { page_id: id })).toBe(`Page ${id} moved to trash`);
  });

  it('answers unknown tools, missing parameters and service failures as failures', async () => {
    expect(await run('format_disk', {})).toEqual({ success: false, result: 'Unknown tool: format_disk' });
    for (const name of ['__proto__', 'constructor', 'toString', 'hasOwnProperty']) {
      expect(await run(name, {})).toEqual({ success: false, result: `Unknown tool: ${name}` });
    }
    expect(await run('get_page_content', { page_id: '' })).toEqual({
      success: false,
      result: 'Missing required parameter: page_id',
    });
    const missingPage = await run('get_page_content', { page_id: '00000000-0000-4000-8000-000000000000' });
    expect(missingPage.success).toBe(false);
    expect(missingPage.result).toMatch(/^Tool "get_page_content" failed: /);
  });

  describe('on the open page', () => {
    let editor: Editor;
    const open = (pageId: string) => ({ currentPageId: pageId, editor });
    afterAll(() => editor?.destroy());

    it('reads and changes the editor, with its unsaved edits, not the stored copy', async () => {
      const id = await pageWith(doc(para('saved 0'), para('saved 1')));
      editor = new Editor({
        extensions: documentExtensions(),
        content: doc(para('typed 0'), para('typed 1'), para('typed 2')),
      });
      const read = await result('get_page_content', { page_id: id }, open(id));
      expect(read).toMatchObject({ total_blocks: 3 });
      expect(read.content).toContain('[block 2] typed 2');

      expect(
        await result('replace_page_blocks', { page_id: id, start_index: 2, end_index: 2, content: 'new 2' }, open(id)),
      ).toMatchObject({ total_blocks: 3 });
      expect(await result('append_to_page', { page_id: id, content: 'tail' }, open(id))).toBe(
        'Appended 1 blocks to the current page',
      );
      expect(await result('delete_page_blocks', { page_id: id, start_index: 0, end_index: 0 }, open(id))).toMatchObject(
        { total_blocks: 3 },
      );
      expect(editor.getJSON().content?.map((b) => b.content?.[0]?.text)).toEqual(['typed 1', 'new 2', 'tail']);
      // The page's own saving carries editor changes; the tools did not write the stored copy.
      expect(await stored(id)).toEqual(doc(para('saved 0'), para('saved 1')));
    });
  });
});
