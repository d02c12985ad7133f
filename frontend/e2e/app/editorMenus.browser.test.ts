// The editor's menus, toolbar, pickers, drag handle and file drops in headless Chromium against the
// development service.
import type { BrowserContext, Page } from 'playwright-core';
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

interface PageRecord {
  id: string;
  title: string;
}

const blocks = (page: Page) => topBlocks(page);

describe.skipIf(missing !== null)('editor menus, toolbar and drag handle', () => {
  let h: Harness;
  let a: Account;
  let member: Account;
  const open: BrowserContext[] = [];

  beforeAll(async () => {
    h = await startHarness();
    a = await makeAccount(h, 'writer');
    member = await makeAccount(h, 'colleague');
    await h.service(
      'POST',
      `/api/v1/workspaces/${a.workspaceId}/invitations`,
      { email: member.email, role: 'member' },
      a.token,
    );
    const [invitation] = await h.service<{ token: string }[]>(
      'GET',
      `/api/v1/workspaces/${a.workspaceId}/invitations`,
      undefined,
      a.token,
    );
    await h.service('POST', `/api/v1/invitations/${invitation.token}/accept`, undefined, member.token);
  }, 240_000);
  afterAll(async () => {
    for (const c of open) await c.close().catch(() => undefined);
    await h?.close();
  });

  async function newPage(title: string, content?: unknown): Promise<string> {
    const page = await h.service<PageRecord>('POST', `/api/v1/workspaces/${a.workspaceId}/pages`, { title }, a.token);
    if (content) await h.service('PATCH', `/api/v1/pages/${page.id}`, { content }, a.token);
    return page.id;
  }

  /** Opens a page in the editor with the cursor in its last block. */
  async function openEditor(content?: { content: unknown[] }, size = { width: 1200, height: 800 }): Promise<Page> {
    const id = await newPage(`Page ${Math.random().toString(36).slice(2, 8)}`, content);
    const { context, page } = await h.newPage(size);
    open.push(context);
    await signIn(page, h, a);
    await page.goto(`${h.appUrl}/app/page/${id}`);
    await page.locator('.ProseMirror').waitFor();
    // The stored content arrives with the shared document, or is seeded into it.
    if (content)
      await expect
        .poll(() => page.locator('.ProseMirror').textContent(), { timeout: 15_000 })
        .toBe(
          JSON.stringify(content)
            .match(/"text":"([^"]*)"/g)!
            .map((t) => t.slice(8, -1))
            .join(''),
        );
    return page;
  }

  async function typeInEmptyEditor(page: Page, text: string): Promise<void> {
    await page.locator('.ProseMirror').click();
    await page.keyboard.type(text);
  }

  it.each([
    ['col', ['Toggle', '2 Columns', '3 Columns'], 1, 'div[column-layout]'],
    ['h2', ['Heading 2'], 0, 'h2'],
    ['xyz', [], 0, 'p:/xyz'],
  ])('"/%s" lists %j and Enter on item %i gives %s', async (query, titles, down, result) => {
    const page = await openEditor();
    await typeInEmptyEditor(page, `/${query}`);
    const menu = page.locator('.slash-menu');
    await menu.waitFor();
    if (titles.length === 0) await menu.getByText('No matching commands').waitFor();
    expect(await menu.locator('.menu-row-title').allTextContents()).toEqual(titles);
    for (let i = 0; i < down; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    if (result === 'div[column-layout]') await page.locator('.ProseMirror .qv-column-layout-wrapper').waitFor();
    else if (result === 'h2') await page.locator('.ProseMirror h2').waitFor();
    else expect(await blocks(page)).toEqual([result]);
    await page.context().close();
  });

  it('Escape hides the "/" menu and Enter then starts a new line; Arrow Up wraps to the last item', async () => {
    const page = await openEditor();
    await typeInEmptyEditor(page, '/');
    const menu = page.locator('.slash-menu');
    await menu.waitFor();
    await page.keyboard.press('ArrowUp');
    await expect.poll(() => menu.locator('.is-selected .menu-row-title').textContent()).toBe('New Page');
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => menu.locator('.is-selected .menu-row-title').textContent()).toBe('Paragraph');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'hidden' });
    await page.keyboard.press('Enter');
    await expect.poll(() => blocks(page)).toEqual(['p:/', 'p:']);
    // The next "/" menu answers its keys again.
    await page.keyboard.type('/');
    await menu.waitFor();
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => menu.locator('.is-selected .menu-row-title').textContent()).toBe('Heading 1');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'hidden' });
    await page.context().close();
  });

  it('"@" lists dates, pages and members in order; "Next Monday" on a Monday is a week later', async () => {
    const page = await openEditor();
    // A Monday.
    await page.clock.setFixedTime(new Date(2026, 11, 14, 10, 0));
    await typeInEmptyEditor(page, '@');
    const menu = page.locator('.mention-menu');
    await menu.waitFor();
    await expect.poll(() => menu.locator('.menu-row-type').allTextContents()).toContain('User');
    const types = await menu.locator('.menu-row-type').allTextContents();
    const firstPage = types.indexOf('Page');
    expect(types.slice(0, 5)).toEqual(['Date', 'Date', 'Date', 'Date', 'Date']);
    expect(firstPage).toBe(5);
    expect(types.lastIndexOf('Page')).toBeLessThan(types.indexOf('User'));
    expect(types.filter((t) => t === 'Page').length).toBeLessThanOrEqual(5);
    await page.keyboard.press('ArrowUp');
    await expect.poll(() => menu.locator('.is-selected .menu-row-title').textContent()).toBe('Today');
    // A blank would end the query.
    await page.keyboard.type('next');
    await expect.poll(() => menu.locator('.menu-row-title').allTextContents()).toEqual(['Next Monday', 'Next Friday']);
    await page.keyboard.press('Enter');
    await expect
      .poll(() => page.locator('.ProseMirror [data-type="dateMention"]').getAttribute('data-date'))
      .toBe('2026-12-21');
    await page.context().close();
  });

  it('a member mention tells the service once', async () => {
    const page = await openEditor();
    const notified: string[] = [];
    page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/mention-notify')) notified.push(r.postData() ?? '');
    });
    await typeInEmptyEditor(page, '@colleague');
    const menu = page.locator('.mention-menu');
    await expect.poll(() => menu.locator('.menu-row-title').allTextContents()).toEqual(['User colleague']);
    await page.keyboard.press('Enter');
    await page.locator('.ProseMirror [data-mention-user-id]').waitFor();
    await expect.poll(() => notified.length).toBe(1);
    expect(JSON.parse(notified[0])).toEqual({ mentioned_user_id: expect.any(String) });
    // Typing on, and the saves that follow, send nothing more.
    await page.keyboard.type(' thanks');
    await page.waitForRequest((r) => r.method() === 'PATCH' && /\/api\/v1\/pages\//.test(r.url()));
    expect(notified).toHaveLength(1);
    await page.context().close();
  });

  describe('toolbar', () => {
    let page: Page;
    beforeAll(async () => {
      page = await openEditor();
      await typeInEmptyEditor(page, 'format me');
    });
    afterAll(async () => page?.context().close());

    it.each([
      ['Bold (Ctrl+B)', '.ProseMirror strong', true],
      ['Italic (Ctrl+I)', '.ProseMirror em', true],
      ['Underline (Ctrl+U)', '.ProseMirror u', true],
      ['Strikethrough (Ctrl+Shift+S)', '.ProseMirror s', true],
      ['Inline code (Ctrl+E)', '.ProseMirror code', true],
      ['Heading 1 (Ctrl+Alt+1)', '.ProseMirror h1'],
      ['Heading 2 (Ctrl+Alt+2)', '.ProseMirror h2'],
      ['Heading 3 (Ctrl+Alt+3)', '.ProseMirror h3'],
      ['Bullet list (Ctrl+Shift+8)', '.ProseMirror ul:not([data-type])'],
      ['Numbered list (Ctrl+Shift+7)', '.ProseMirror ol'],
      ['Task list (Ctrl+Shift+9)', '.ProseMirror ul[data-type="taskList"]'],
      ['Blockquote (Ctrl+Shift+B)', '.ProseMirror blockquote'],
      ['Code block (Ctrl+Alt+C)', '.ProseMirror pre'],
    ])('"%s" toggles %s and shows active', async (title, selector, mark = false) => {
      await page.locator('.ProseMirror').getByText('format me').click();
      // Marks go on the selected text; blocks follow the cursor.
      if (mark) await page.keyboard.press('Control+A');
      const button = page.locator(`[title="${title}"]`);
      await button.click();
      await page.locator(selector).first().waitFor();
      await expect.poll(() => button.getAttribute('aria-pressed')).toBe('true');
      await button.click();
      await page.locator(selector).first().waitFor({ state: 'detached' });
      await expect.poll(() => button.getAttribute('aria-pressed')).toBe('false');
    });

    // The keys a tooltip names, pressed as a user reads them there.
    const keysOf = (title: string) =>
      /\(([^)]+)\)$/
        .exec(title)![1]
        .split('+')
        .map((k) => (k === 'Ctrl' ? 'Control' : k))
        .join('+');

    it.each([
      ['Bold', '.ProseMirror strong', true],
      ['Italic', '.ProseMirror em', true],
      ['Underline', '.ProseMirror u', true],
      ['Strikethrough', '.ProseMirror s', true],
      ['Inline code', '.ProseMirror code', true],
      ['Highlight', '.ProseMirror mark', true],
      ['Heading 1', '.ProseMirror h1'],
      ['Heading 2', '.ProseMirror h2'],
      ['Heading 3', '.ProseMirror h3'],
      ['Bullet list', '.ProseMirror ul:not([data-type])'],
      ['Numbered list', '.ProseMirror ol'],
      ['Task list', '.ProseMirror ul[data-type="taskList"]'],
      ['Blockquote', '.ProseMirror blockquote'],
      ['Code block', '.ProseMirror pre'],
    ])('the key in the "%s" tooltip toggles %s too', async (label, selector, mark = false) => {
      const title = await page.locator(`.editor-toolbar [title^="${label} ("]`).getAttribute('title');
      expect(title).toMatch(/\(Ctrl\+[^)⌘]+\)$/);
      await page.locator('.ProseMirror').getByText('format me').click();
      if (mark) await page.keyboard.press('Control+A');
      await page.keyboard.press(keysOf(title!));
      await page.locator(selector).first().waitFor();
      await page.keyboard.press(keysOf(title!));
      await page.locator(selector).first().waitFor({ state: 'detached' });
    });

    it('the shortcut reference names Ctrl, never ⌘, and its Ctrl+Enter ticks a task', async () => {
      await page.keyboard.press('Control+.');
      const reference = page.getByTestId('shortcut-reference');
      await reference.waitFor();
      const caps = await reference.locator('kbd').allTextContents();
      expect(caps).toContain('Ctrl');
      expect(caps.join(' ')).not.toContain('⌘');
      await page.keyboard.press('Escape');
      await reference.waitFor({ state: 'detached' });
      await page.locator('.ProseMirror').getByText('format me').click();
      await page.keyboard.press('Control+Shift+9');
      await page.locator('.ProseMirror li[data-checked="false"]').waitFor();
      await page.keyboard.press('Control+Enter');
      await page.locator('.ProseMirror li[data-checked="true"]').waitFor();
      await page.keyboard.press('Control+Enter');
      await page.locator('.ProseMirror li[data-checked="false"]').waitFor();
      await page.keyboard.press('Control+Shift+9');
      await page.locator('.ProseMirror li[data-checked]').waitFor({ state: 'detached' });
    });

    it('colours text and removes the colour with "Default"; highlights and removes with "None"', async () => {
      await page.locator('.ProseMirror p').first().click();
      await page.keyboard.press('Control+A');
      await page.locator('[title="Text color"]').click();
      await page.getByTestId('text-color-menu').getByText('Red').click();
      await expect
        .poll(() => page.locator('.ProseMirror span[style*="color"]').getAttribute('style'))
        .toContain('rgb(239, 68, 68)');
      await expect.poll(() => page.locator('[title="Text color"]').getAttribute('aria-pressed')).toBe('true');
      await page.locator('[title="Text color"]').click();
      await page.getByTestId('text-color-menu').getByText('Default').click();
      await page.locator('.ProseMirror span[style*="color"]').waitFor({ state: 'detached' });
      await page.locator('[title="Highlight (Ctrl+Shift+H)"]').click();
      await page.getByTestId('highlight-menu').getByText('Green').click();
      await page.locator('.ProseMirror mark').waitFor();
      await page.locator('[title="Highlight (Ctrl+Shift+H)"]').click();
      await page.getByTestId('highlight-menu').getByText('None').click();
      await page.locator('.ProseMirror mark').waitFor({ state: 'detached' });
    });
  });

  it('the URL dialog refuses a host without a dot, takes a leading "/" as https, and embeds a bare host with https', async () => {
    const page = await openEditor();
    await typeInEmptyEditor(page, '/iframe');
    await expect.poll(() => page.locator('.slash-menu .menu-row-title').allTextContents()).toEqual(['Web Embed']);
    await page.keyboard.press('Enter');
    const dialog = page.getByTestId('url-dialog');
    await dialog.getByText('Embed URL (Figma, Loom, …)').waitFor();
    await page.keyboard.type('localhost');
    await page.keyboard.press('Enter');
    await dialog.getByRole('alert').getByText('Please enter a valid URL').waitFor();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('/www.figma.com/file/abc');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await expect
      .poll(() => page.locator('.ProseMirror .qv-embed iframe').getAttribute('src'))
      .toContain(encodeURIComponent('https://www.figma.com/file/abc'));
    expect(await page.locator('.ProseMirror').innerHTML()).not.toContain('https:///');

    await page.locator('.ProseMirror').press('Control+End');
    await page.keyboard.type('www.figma.com/file/def');
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('open-url-input', { detail: { type: 'embed' } })));
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it.each([
    [
      'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s',
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=90',
    ],
    ['/youtu.be/dQw4w9WgXcQ', 'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0'],
  ])('a YouTube address %s confirmed in the dialog is stored as %s', async (typed, stored) => {
    const id = await newPage('Video');
    const { context, page } = await h.newPage();
    open.push(context);
    await signIn(page, h, a);
    await page.goto(`${h.appUrl}/app/page/${id}`);
    await typeInEmptyEditor(page, '/youtube');
    await expect.poll(() => page.locator('.slash-menu .menu-row-title').allTextContents()).toEqual(['YouTube']);
    await page.keyboard.press('Enter');
    await page.getByTestId('url-dialog').getByText('Embed YouTube video').waitFor();
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
    await page.locator('.ProseMirror .qv-youtube-embed iframe').waitFor();
    const read = async () =>
      (
        await h.service<{ content: { content?: { type: string; attrs?: { src?: string } }[] } }>(
          'GET',
          `/api/v1/pages/${id}`,
          undefined,
          a.token,
        )
      ).content.content ?? [];
    // The video as saved, before anything else is typed.
    await expect
      .poll(async () => (await read()).find((b) => b.type === 'youtube')?.attrs?.src ?? null, { timeout: 15_000 })
      .toBe(stored);
    // The caret went on below the video: these words are a paragraph after it.
    await page.keyboard.type('below');
    await expect
      .poll(async () => (await read()).map((b) => b.type), { timeout: 15_000 })
      .toEqual(['youtube', 'paragraph']);
    expect((await read())[0].attrs?.src).toBe(stored);
    await context.close();
  });

  it('the database picker creates "Untitled Database" with Enter', async () => {
    const page = await openEditor();
    await typeInEmptyEditor(page, '/database');
    await page.locator('.slash-menu').getByText('Create or insert a database view').waitFor();
    await page.keyboard.press('Enter');
    const picker = page.getByTestId('database-picker');
    await picker.getByText('Empty database as child of current page').waitFor();
    await page.keyboard.press('Enter');
    await picker.waitFor({ state: 'detached' });
    await page.locator('.ProseMirror [data-type="database-block"], .ProseMirror .database-block').first().waitFor();
    const dbs = await h.service<{ title: string }[]>(
      'GET',
      `/api/v1/workspaces/${a.workspaceId}/databases`,
      undefined,
      a.token,
    );
    expect(dbs.map((d) => d.title)).toContain('Untitled Database');
    await page.context().close();
  });

  it('the table menu opens up and left of a right-click near the window corner', async () => {
    const page = await openEditor(undefined, { width: 900, height: 600 });
    await typeInEmptyEditor(page, '/table');
    await page.keyboard.press('Enter');
    const cell = page.locator('.ProseMirror td').last();
    await cell.waitFor();
    // Bring the table's last cell near the lower right corner.
    const first = (await cell.boundingBox())!;
    await page.setViewportSize({ width: 900, height: Math.ceil(first.y + first.height + 20) });
    const box = (await cell.boundingBox())!;
    const x = box.x + box.width - 4;
    const y = box.y + box.height - 4;
    await page.mouse.click(x, y, { button: 'right' });
    const menu = page.getByTestId('table-menu');
    await menu.waitFor();
    const at = (await menu.boundingBox())!;
    expect(at.x + at.width).toBeLessThanOrEqual(x + 1);
    expect(at.y + at.height).toBeLessThanOrEqual(y + 1);
    await menu.getByText('↓ Insert row below').click();
    await menu.waitFor({ state: 'detached' });
    expect(await page.locator('.ProseMirror tr').count()).toBe(4);
    await page.context().close();
  });

  it('two pasted images become two image nodes', async () => {
    const page = await openEditor();
    await typeInEmptyEditor(page, 'x');
    await page.locator('.ProseMirror').evaluate((el) => {
      const data = new DataTransfer();
      const png = Uint8Array.from(
        atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='),
        (c) => c.charCodeAt(0),
      );
      data.items.add(new File([png], 'one.png', { type: 'image/png' }));
      data.items.add(new File([png], 'two.png', { type: 'image/png' }));
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await expect
      .poll(() => page.locator('.ProseMirror img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('alt'))))
      .toEqual(['one.png', 'two.png']);
    await page.context().close();
  });

  it('three dropped files keep their drop order when the service answers in reverse', async () => {
    const page = await openEditor({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'first' }] },
        { type: 'paragraph', content: [{ type: 'text', text: 'last' }] },
      ],
    });
    let n = 0;
    await page.route('**/api/v1/workspaces/*/files', async (route) => {
      const delay = [1200, 600, 0][n++] ?? 0;
      await new Promise((r) => setTimeout(r, delay));
      await route.continue();
    });
    const target = page.locator('.ProseMirror p', { hasText: 'first' });
    const box = (await target.boundingBox())!;
    await page.evaluate(
      ({ x, y }) => {
        const data = new DataTransfer();
        for (const name of ['a.txt', 'b.txt', 'c.txt']) data.items.add(new File([name], name, { type: 'text/plain' }));
        const at = document.elementFromPoint(x, y)!;
        for (const type of ['dragenter', 'dragover', 'drop'])
          at.dispatchEvent(
            new DragEvent(type, { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true }),
          );
      },
      { x: box.x + 10, y: box.y + box.height - 2 },
    );
    await expect
      .poll(() => blocks(page), { timeout: 15_000 })
      .toEqual([
        'p:first',
        expect.stringContaining('a.txt'),
        expect.stringContaining('b.txt'),
        expect.stringContaining('c.txt'),
        'p:last',
      ]);
    expect(n).toBe(3);
    await page.context().close();
  });

  describe('moving blocks', () => {
    const p = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
    const li = (type: string, text: string) => ({
      type,
      ...(type === 'taskItem' ? { attrs: { checked: false } } : {}),
      content: [p(text)],
    });

    async function dragHandle(page: Page, from: string, to: string, where: 'above' | 'below') {
      const source = page.locator('.ProseMirror').getByText(from, { exact: true });
      const sb = (await source.boundingBox())!;
      await page.mouse.move(sb.x + 5, sb.y + sb.height / 2);
      const handle = page.locator('.drag-handle').first();
      await handle.waitFor();
      const hb = (await handle.boundingBox())!;
      await page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
      await page.mouse.down();
      const tb = (await page.locator('.ProseMirror').getByText(to, { exact: true }).boundingBox())!;
      const y = where === 'below' ? tb.y + tb.height - 2 : tb.y + 2;
      await page.mouse.move(tb.x + 10, y, { steps: 5 });
      await page.locator('.drag-drop-indicator').waitFor();
      await page.mouse.up();
    }

    it.each([
      [
        'a paragraph below the next',
        [p('one'), p('two'), p('three')],
        'one',
        'two',
        'below',
        ['p:two', 'p:one', 'p:three'],
      ],
      [
        'a task item into a bullet list',
        [
          { type: 'bulletList', content: [li('listItem', 'x'), li('listItem', 'y')] },
          { type: 'taskList', content: [li('taskItem', 't'), li('taskItem', 'u')] },
        ],
        't',
        'y',
        'below',
        ['ul:xyt', 'ul[taskList]:u'],
      ],
      [
        'the only block of a column out below another block',
        [
          {
            type: 'columnLayout',
            content: [
              { type: 'column', attrs: { width: 0.5 }, content: [p('left')] },
              { type: 'column', attrs: { width: 0.5 }, content: [p('right')] },
            ],
          },
          p('after'),
        ],
        'right',
        'after',
        'below',
        ['p:left', 'p:after', 'p:right'],
      ],
    ] as const)(
      '%s moves in one step and one undo brings it back',
      async (_name, content, from, to, where, expected) => {
        const page = await openEditor({ type: 'doc', content });
        const before = await blocks(page);
        // The focus is in the title, as after naming a new page.
        await page.getByTestId('page-title').click();
        await dragHandle(page, from, to, where);
        await expect.poll(() => blocks(page)).toEqual(expected);
        // Ctrl+Z right after the drop, wherever the focus was before.
        await page.keyboard.press('Control+z');
        await expect.poll(() => blocks(page)).toEqual(before);
        await page.context().close();
      },
    );

    it('an image pressed and dragged over the right edge of a paragraph forms two columns, undone in one step', async () => {
      const form = new FormData();
      const png = Buffer.from(
        'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
        'base64',
      );
      form.append('file', new Blob([png], { type: 'image/png' }), 'dot.png');
      const uploaded = await fetch(`${h.apiUrl}/api/v1/workspaces/${a.workspaceId}/files`, {
        method: 'POST',
        body: form,
        headers: { Authorization: `Bearer ${a.token}` },
      });
      const { url } = (await uploaded.json()) as { url: string };
      const page = await openEditor({
        type: 'doc',
        content: [p('beside'), { type: 'image', attrs: { src: url, alt: 'dot', width: '40%' } }, p('end')],
      });
      const image = page.locator('.ProseMirror img.qv-image');
      await image.waitFor();
      const before = await blocks(page);
      // The focus is in the title, as after naming a new page.
      await page.getByTestId('page-title').click();
      const ib = (await image.boundingBox())!;
      const target = (await page.locator('.ProseMirror p', { hasText: 'beside' }).boundingBox())!;
      await page.mouse.move(ib.x + ib.width / 2, ib.y + ib.height / 2);
      await page.mouse.down();
      await page.mouse.move(target.x + target.width - 5, target.y + target.height / 2, { steps: 8 });
      await page.locator('.drag-drop-indicator--vertical').waitFor();
      await page.mouse.up();
      await page.locator('.ProseMirror .qv-column-layout-wrapper').waitFor();
      const columns = await page
        .locator('.ProseMirror .qv-column-content')
        .evaluateAll((cs) => cs.map((c) => (c.querySelector('img') ? 'img' : (c.textContent ?? '').trim())));
      expect(columns).toEqual(['beside', 'img']);
      // Ctrl+Z right after the drop, wherever the focus was before.
      await page.keyboard.press('Control+z');
      await expect.poll(() => blocks(page)).toEqual(before);
      await page.context().close();
    });

    it('Escape during a drag leaves the document and the styles as they were', async () => {
      const page = await openEditor({ type: 'doc', content: [p('one'), p('two')] });
      const source = page.locator('.ProseMirror p', { hasText: 'one' });
      const sb = (await source.boundingBox())!;
      await page.mouse.move(sb.x + 5, sb.y + sb.height / 2);
      const handle = page.locator('.drag-handle').first();
      await handle.waitFor();
      const hb = (await handle.boundingBox())!;
      await page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
      await page.mouse.down();
      await page.mouse.move(sb.x + 10, sb.y + 60, { steps: 4 });
      await expect.poll(() => source.evaluate((el) => (el as HTMLElement).style.opacity)).toBe('0.35');
      await page.keyboard.press('Escape');
      await page.mouse.up();
      await expect.poll(() => source.evaluate((el) => (el as HTMLElement).style.opacity)).toBe('');
      expect(await blocks(page)).toEqual(['p:one', 'p:two']);
      await page.context().close();
    });
  });
});
