// Writing in the editor as a new user does, in headless Chromium against the development service:
// where the drag handle stands, where the caret goes after the title and after inserted blocks,
// picking a file for "/image", and pages holding content this editor does not know.
import type { BrowserContext, FileChooser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  makeAccount,
  missingPrerequisite,
  signIn,
  startHarness,
  topBlocks,
  type Account,
  type Harness,
} from './harness';

const missing = missingPrerequisite();

const text = (t: string, marks?: unknown[]) => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
const p = (t?: string) => (t ? { type: 'paragraph', content: [text(t)] } : { type: 'paragraph' });
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const blocks = (page: Page) => topBlocks(page, '[data-testid="document-area"]');

describe.skipIf(missing !== null)('writing in the editor', () => {
  let h: Harness;
  let a: Account;
  const open: BrowserContext[] = [];

  beforeAll(async () => {
    h = await startHarness();
    a = await makeAccount(h, 'writer');
  }, 240_000);
  afterAll(async () => {
    for (const c of open) await c.close().catch(() => undefined);
    await h?.close();
  });

  async function newPage(title: string, content?: unknown): Promise<string> {
    const page = await h.service<{ id: string }>(
      'POST',
      `/api/v1/workspaces/${a.workspaceId}/pages`,
      { title },
      a.token,
    );
    if (content) await h.service('PATCH', `/api/v1/pages/${page.id}`, { content }, a.token);
    return page.id;
  }

  const stored = async (id: string) =>
    (await h.service<{ content: unknown }>('GET', `/api/v1/pages/${id}`, undefined, a.token)).content;

  async function openPage(id: string, size = { width: 1200, height: 800 }): Promise<Page> {
    const { context, page } = await h.newPage(size);
    open.push(context);
    await signIn(page, h, a);
    await page.goto(`${h.appUrl}/app/page/${id}`);
    await page.locator('[data-testid="document-area"] .ProseMirror').waitFor();
    return page;
  }

  async function openEditor(content: unknown[], size?: { width: number; height: number }): Promise<Page> {
    const page = await openPage(await newPage('Writing', { type: 'doc', content }), size);
    // The stored content arrives with the shared document, or is seeded into it.
    await expect.poll(() => blocks(page), { timeout: 15_000 }).not.toEqual(['p:']);
    return page;
  }

  describe('the drag handle', () => {
    const item = (t: string, nested?: unknown) => ({
      type: 'listItem',
      content: [p(t), ...(nested ? [nested] : [])],
    });
    const cell = (t: string) => ({ type: 'tableCell', content: [p(t)] });
    const CONTENT = [
      p('Opening words of the page, long enough to run on over more than one line at the smaller window size.'),
      {
        type: 'bulletList',
        content: [item('first item', { type: 'bulletList', content: [item('nested item')] }), item('second item')],
      },
      { type: 'orderedList', content: [item('numbered item')] },
      { type: 'table', content: [{ type: 'tableRow', content: [cell('cell one'), cell('cell two')] }] },
      {
        type: 'columnLayout',
        content: [
          {
            type: 'column',
            attrs: { width: 0.5 },
            content: [p('left column text that runs right up to the edge of its column')],
          },
          { type: 'column', attrs: { width: 0.5 }, content: [p('right column text')] },
        ],
      },
      p('closing words'),
    ];
    const HOVERED = [
      'Opening words',
      'first item',
      'nested item',
      'numbered item',
      'cell one',
      'cell two',
      'left column',
      'right column',
      'closing words',
    ];

    /** Text rectangles of the editor that the shown handles overlap, as "handle over text" lines. */
    const handleOverText = (page: Page, root: string) =>
      page.evaluate((rootSelector) => {
        const editor = document.querySelector(`${rootSelector} .ProseMirror`)!;
        const rects: DOMRect[] = [];
        const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          if (!n.textContent?.trim()) continue;
          const range = document.createRange();
          range.selectNodeContents(n);
          rects.push(...Array.from(range.getClientRects()));
        }
        const hits: string[] = [];
        for (const handle of document.querySelectorAll(`${rootSelector} .drag-handle`)) {
          const h = handle.getBoundingClientRect();
          for (const r of rects)
            if (h.left < r.right && h.right > r.left && h.top < r.bottom && h.bottom > r.top)
              hits.push(
                `handle at ${Math.round(h.left)}-${Math.round(h.right)} over text at ${Math.round(r.left)}-${Math.round(r.right)}`,
              );
        }
        return hits;
      }, root);

    async function hoverEach(page: Page, root: string) {
      for (const words of HOVERED) {
        const target = page.locator(`${root} .ProseMirror`).getByText(words).first();
        // The peek panel's editor may be built again while its page loads: a block found just before
        // that is gone, and the next look finds its successor.
        for (let attempt = 0; ; attempt++) {
          try {
            await target.scrollIntoViewIfNeeded({ timeout: 5_000 });
            break;
          } catch (error) {
            if (attempt >= 4) throw error;
          }
        }
        const box = (await target.boundingBox())!;
        await page.mouse.move(box.x + 3, box.y + box.height / 2);
        const handle = page.locator(`${root} .drag-handle`).first();
        await handle.waitFor();
        expect({ words, hits: await handleOverText(page, root) }).toEqual({ words, hits: [] });
        // A press on the text's second to fourth letters places the caret there instead of starting a drag.
        await page.mouse.move(box.x + 16, box.y + box.height / 2);
        await page.mouse.down();
        await page.mouse.up();
        await expect
          .poll(() => page.evaluate(() => window.getSelection()?.anchorNode?.textContent ?? ''))
          .toContain(words);
        expect(await page.evaluate(() => document.body.style.cursor)).not.toBe('grabbing');
      }
    }

    it.each([
      { width: 1200, height: 800 },
      { width: 800, height: 600 },
    ])(
      'never stands over text in the page view at %o',
      async (size) => {
        const page = await openEditor(CONTENT, size);
        await hoverEach(page, '[data-testid="document-area"]');
        await page.context().close();
      },
      180_000,
    );

    it('never stands over text in the peek panel', { timeout: 180_000 }, async () => {
      const id = await newPage('Peeked', { type: 'doc', content: CONTENT });
      const page = await openEditor([p('host page')], { width: 1200, height: 800 });
      await page.evaluate((pageId) => window.dispatchEvent(new CustomEvent('peek-page', { detail: { pageId } })), id);
      await expect
        .poll(() => page.locator('[data-testid="peek-editor"] .ProseMirror').textContent(), { timeout: 15_000 })
        .toContain('closing words');
      await hoverEach(page, '[data-testid="peek-editor"]');
      await page.context().close();
    });
  });

  it('Enter in the title and typing at once: every key lands in the editor', async () => {
    const page = await openEditor([p('body')]);
    await page.getByTestId('page-title').click();
    await page.keyboard.type('Plan');
    // A busy window: frames come late, and keys typed meanwhile must not wait for one.
    await page.evaluate(() => {
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => frame(() => setTimeout(() => callback(performance.now()), 400));
    });
    await page.keyboard.press('Enter');
    await page.keyboard.type('No');
    await page.keyboard.type('w: ');
    await expect.poll(() => blocks(page)).toEqual(['p:Now: body']);
    expect(await page.getByTestId('page-title').inputValue()).toBe('WritingPlan');
    await page.context().close();
  });

  describe('the caret after an inserted block', () => {
    const lastBlock = async (page: Page) => (await blocks(page)).at(-1);
    /** A page holding "above", with the caret in a new paragraph below it. */
    async function belowAbove(): Promise<Page> {
      const page = await openEditor([p('above')]);
      await page.locator('.ProseMirror').getByText('above').click();
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      return page;
    }

    it('after "/math" the next words go below the formula, which stays', async () => {
      const page = await belowAbove();
      await page.keyboard.type('/math');
      await page.locator('.slash-menu').getByText('Math Equation').waitFor();
      await page.keyboard.press('Enter');
      await page.keyboard.type('next words');
      await expect.poll(() => blocks(page)).toEqual(['p:above', expect.stringMatching(/^div.*:/), 'p:next words']);
      expect(await page.locator('.ProseMirror .math-block').count()).toBe(1);
      await page.context().close();
    });

    it('after "/col2" the next words go into the first column', async () => {
      const page = await belowAbove();
      await page.keyboard.type('/col2');
      await expect.poll(() => page.locator('.slash-menu .menu-row-title').allTextContents()).toEqual(['2 Columns']);
      await page.keyboard.press('Enter');
      await page.keyboard.type('left words');
      await expect
        .poll(() => page.locator('.ProseMirror .qv-column-content').allTextContents())
        .toEqual(['left words', '']);
      await page.context().close();
    });

    it('after "/database" the next words go below the new database block, which stays', async () => {
      const page = await belowAbove();
      await page.keyboard.type('/database');
      await page.locator('.slash-menu').getByText('Create or insert a database view').waitFor();
      await page.keyboard.press('Enter');
      const picker = page.getByTestId('database-picker');
      await picker.getByText('Empty database as child of current page').waitFor();
      await page.keyboard.press('Enter');
      await picker.waitFor({ state: 'detached' });
      const database = page.locator('.ProseMirror [data-type="database-block"], .ProseMirror .database-block');
      await database.first().waitFor();
      await page.keyboard.type('next words');
      await expect.poll(() => lastBlock(page)).toBe('p:next words');
      expect((await blocks(page))[0]).toBe('p:above');
      expect(await database.count()).toBe(1);
      await page.context().close();
    });

    it('a table at the end has a paragraph after it to write in, also when it was stored that way', async () => {
      const page = await belowAbove();
      await page.keyboard.type('/table');
      await page.keyboard.press('Enter');
      await page.locator('.ProseMirror table').waitFor();
      await expect.poll(() => lastBlock(page)).toBe('p:');
      await page.context().close();

      const cell = { type: 'tableCell', content: [p('cell')] };
      const stored = await openEditor([
        p('above'),
        { type: 'table', content: [{ type: 'tableRow', content: [cell] }] },
      ]);
      const table = (await stored.locator('.ProseMirror table').boundingBox())!;
      await stored.mouse.click(table.x + 40, table.y + table.height + 30);
      await stored.keyboard.type('after the table');
      await expect.poll(() => lastBlock(stored)).toBe('p:after the table');
      await stored.context().close();
    });
  });

  describe('"/image" and "/file" from a file', () => {
    type Picked = { name: string; mimeType: string; buffer: Buffer };
    const png = (name: string): Picked => ({ name, mimeType: 'image/png', buffer: Buffer.from(PNG, 'base64') });
    const notes: Picked = { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('plain words') };

    /**
     * The page's choosers, in the order they open. The listener stays for the page's life: the
     * engine hands a chooser to the test only while one listens, and a listener added just before
     * the key would turn that on too late now and then, so the engine would close it unanswered.
     */
    async function pickerPage(): Promise<{ page: Page; pick: (item: string, file: Picked) => Promise<void> }> {
      const page = await openEditor([p('pictures')]);
      const choosers: FileChooser[] = [];
      page.on('filechooser', (c) => choosers.push(c));
      let used = 0;
      const pick = async (item: string, file: Picked) => {
        await page.locator('.ProseMirror').getByText('pictures').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.press('Enter');
        await page.keyboard.type(`/${item}`);
        await expect
          .poll(() => page.locator('.slash-menu .is-selected .menu-row-title').textContent())
          .toBe(item === 'image' ? 'Image' : 'File Attachment');
        await page.keyboard.press('Enter');
        await expect.poll(() => choosers.length, { timeout: 10_000 }).toBe(used + 1);
        await choosers[used++].setFiles(file);
      };
      return { page, pick };
    }

    const inserted = (page: Page) =>
      page
        .locator('.ProseMirror img, .ProseMirror [data-file-attachment]')
        .evaluateAll((nodes) =>
          nodes.map((n) => (n instanceof HTMLImageElement ? `image:${n.alt}` : `file:${n.textContent?.trim()}`)),
        );

    it(
      'inserts every picked image, one after another, and the attachment picked for "/file"',
      { timeout: 180_000 },
      async () => {
        const { page, pick } = await pickerPage();
        const names = ['one.png', 'two.png', 'three.png', 'four.png', 'five.png', 'six.png'];
        for (const [i, name] of names.entries()) {
          await pick('image', png(name));
          await expect.poll(() => inserted(page), { timeout: 15_000 }).toHaveLength(i + 1);
        }
        await pick('file', notes);
        await expect.poll(() => inserted(page), { timeout: 15_000 }).toHaveLength(names.length + 1);
        const shown = await inserted(page);
        expect(shown.slice(0, -1)).toEqual(names.map((n) => `image:${n}`));
        expect(shown.at(-1)).toMatch(/^file:.*notes\.txt/);
        // No chooser input is left behind in the page.
        expect(await page.locator('input[type=file][data-file-pick]').count()).toBe(0);
        await page.context().close();
      },
    );

    it.each([
      {
        why: 'a picked file that is not an image',
        refused: false,
        message: '“notes.txt” is not an image, so it was not inserted',
      },
      {
        why: 'a picked file the service does not take',
        refused: true,
        message: '“notes.txt” could not be uploaded',
      },
    ])('says why $why is not inserted', async ({ refused, message }) => {
      const { page, pick } = await pickerPage();
      const upload = { path: `/api/v1/workspaces/${a.workspaceId}/files`, method: 'POST', status: 500 };
      if (refused) await h.service('POST', '/__test/faults', { ...upload, body: { error: 'disk full' } });
      try {
        await pick(refused ? 'file' : 'image', notes);
        await page.getByText(message).waitFor();
      } finally {
        if (refused) await h.service('DELETE', '/__test/faults');
      }
      expect(await inserted(page)).toEqual([]);
      await page.context().close();
    });
  });

  it('a page holding a node and marks this editor does not know is shown, and saved with them after an edit', async () => {
    const NEWER = {
      type: 'doc',
      content: [
        p('known start'),
        { type: 'kanbanBoard', attrs: { lanes: ['todo', 'done'] }, content: [{ type: 'lane', content: [p('card')] }] },
        {
          type: 'paragraph',
          content: [
            text('secret', [{ type: 'bold' }, { type: 'spoiler', attrs: { reveal: 'hover' } }]),
            { type: 'hardBreak' },
            text('plain'),
          ],
        },
      ],
    };
    const id = await newPage('Newer', NEWER);
    const page = await openPage(id);
    await expect
      .poll(() => blocks(page), { timeout: 15_000 })
      .toEqual(['p:known start', expect.stringContaining('kanbanBoard'), 'p:secretplain']);
    await page.locator('.ProseMirror').getByText('known start').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and an edit');
    const expected = { ...NEWER, content: [p('known start and an edit'), ...NEWER.content.slice(1)] };
    await expect.poll(() => stored(id), { timeout: 15_000 }).toEqual(expected);
    await page.context().close();
    // Opened again (from the shared document this time) and closed: still all there.
    const again = await openPage(id);
    await expect
      .poll(() => blocks(again), { timeout: 15_000 })
      .toEqual(['p:known start and an edit', expect.stringContaining('kanbanBoard'), 'p:secretplain']);
    await again.locator('.ProseMirror').getByText('known start').click();
    await again.keyboard.press('Control+End');
    await again.keyboard.type('!');
    const last = expected.content[2] as { content: unknown[] };
    await expect
      .poll(() => stored(id), { timeout: 15_000 })
      .toEqual({
        ...expected,
        content: [...expected.content.slice(0, 2), { ...last, content: [...last.content.slice(0, 2), text('plain!')] }],
      });
    await again.context().close();
  });
});
