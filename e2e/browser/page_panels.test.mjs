// The panels around a page on the devhost and the development service: version history with a
// restore seen by two live windows, the share dialog with its public link, comments with replies,
// resolving, deep links and polling, the table of contents, and the PDF export.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { openSecondBrowser, outDir, startStack, waitFor } from '../support/stack.mjs';
import { expectMenuItemsVisible, expectVisible } from '../support/visibility.mjs';

const EMAIL = 'panels@example.test';
const FRIEND = 'friend-of-panels@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
// The public site address the application is built with (VITE_SITE_URL's default).
const SITE_URL = process.env.OMBRY_BUILT_SITE_URL ?? 'https://ombry.app';
const paragraph = (text) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

let stack;
let service;
let friend;
let workspace;

const createPage = async (fields) =>
  (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, fields)).id;
const savePage = (id, fields) => service.call('PATCH', `/api/v1/pages/${id}`, fields);
const advanceClock = (ms) => service.call('POST', '/__test/clock', { advance_ms: ms });
const toast = (page, text) => page.getByText(text, { exact: true }).first();

before(async () => {
  stack = await startStack();
  service = new ServiceClient(stack.service.url);
  friend = new ServiceClient(stack.service.url);
  await friend.register(FRIEND, PASSWORD);
  await service.register(EMAIL, PASSWORD);
  [workspace] = await service.call('GET', '/api/v1/workspaces');
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

async function openPage(page, id, query = '') {
  await page.goto(`${stack.devhost.url}/app/page/${id}${query}`);
  await page
    .getByTestId('page-view')
    .and(page.locator(`[data-page-id="${id}"]`))
    .waitFor();
}

const editorText = (page) => page.locator('.ProseMirror').innerText();

scenario(
  'three versions are labelled newest first, and a restore shows the old content in both live windows',
  () => stack?.page,
  async () => {
    const id = await createPage({ title: 'Versioned', content: paragraph('first words') });
    await advanceClock(61_000);
    await savePage(id, { content: paragraph('second words') });
    await advanceClock(61_000);
    await savePage(id, { content: paragraph('third words') });

    const a = stack.page;
    const second = await openSecondBrowser(stack);
    await signIn({ page: second.page, devhost: stack.devhost }, EMAIL, PASSWORD);
    const b = second.page;
    await Promise.all([openPage(a, id), openPage(b, id)]);
    for (const p of [a, b])
      await waitFor('the newest content in the editor', async () => (await editorText(p)).includes('third words'));
    // Both windows are live on the page.
    await waitFor(
      'two collaborators in each window',
      async () => (await a.getByTestId('collaborators').locator('[data-testid="collaborator-avatar"]').count()) === 2,
    );

    await a.getByTestId('versions-button').click();
    const rows = a.getByTestId('version-row');
    await waitFor('three versions', async () => (await rows.count()) === 3);
    assert.deepEqual(await a.getByTestId('version-label').allInnerTexts(), [
      'Current version',
      'Version 2',
      'Version 1',
    ]);
    await rows.nth(0).hover();
    assert.equal(await rows.nth(0).getByTestId('version-restore').count(), 0, 'the current version offers no restore');
    await rows.nth(2).hover();
    await rows.nth(2).getByTestId('version-restore').click();
    await a.getByText('Restore this version?').waitFor();
    await a.getByTestId('restore-confirm-button').click();
    await toast(a, 'Version restored').waitFor({ timeout: 30_000 });
    assert.equal(await a.getByTestId('version-history').count(), 0, 'the drawer closed');

    for (const [name, p] of [
      ['this window', a],
      ['the other window', b],
    ]) {
      await waitFor(
        `the restored content in ${name}`,
        async () => {
          const text = await editorText(p);
          return text.includes('first words') && !text.includes('third words');
        },
        20_000,
      );
    }
    assert.equal(
      JSON.stringify((await service.call('GET', `/api/v1/pages/${id}`)).content),
      JSON.stringify(paragraph('first words')),
    );
    // The local copy holds it too: a reload shows the restored content, not the copy from before.
    await openPage(b, id);
    await waitFor('the restored content after a reload', async () => (await editorText(b)).includes('first words'));
    assert.ok(!(await editorText(b)).includes('third words'));
  },
);

scenario(
  'sharing: the e-mail check, an invitation, and a public link under the site address that is copied and revoked',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await stack.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: stack.devhost.url });
    const id = await createPage({ title: 'Shared plans', content: paragraph('plans') });
    await openPage(page, id);
    await page.getByTestId('share-button').click();
    const dialog = page.getByTestId('share-dialog');
    // The dialog loads on first use; before it is there, no warning would prove nothing.
    await dialog.waitFor();
    assert.equal(await dialog.getByTestId('share-warning').count(), 0);

    await dialog.getByTestId('share-email').fill('someone@nodot');
    await dialog.getByTestId('share-invite').click();
    assert.equal(await dialog.getByTestId('share-error').innerText(), 'Please enter a valid email address');
    await dialog.getByTestId('share-email').fill('');
    await dialog.getByTestId('share-invite').click();
    assert.equal(await dialog.getByTestId('share-error').innerText(), 'Email is required');
    await dialog.getByTestId('share-email').fill(`  ${FRIEND}  `);
    assert.equal(await dialog.getByTestId('share-error').count(), 0, 'typing clears the error');
    await dialog.getByTestId('share-permission').selectOption('edit');
    await dialog.getByTestId('share-invite').click();
    await toast(page, 'Page shared successfully').waitFor();
    await dialog.getByTestId('share-person').getByText(FRIEND).waitFor();
    assert.equal(await dialog.getByTestId('share-email').inputValue(), '');
    const onService = await service.call('GET', `/api/v1/pages/${id}/shares`);
    assert.deepEqual(
      onService.map((s) => [s.user_email, s.permission]),
      [[FRIEND, 'edit']],
    );

    await dialog.getByTestId('share-link-create').click();
    await toast(page, 'Link copied!').waitFor();
    const link = (await service.call('GET', `/api/v1/pages/${id}/shares`)).find((s) => s.token);
    const expected = `${SITE_URL}/shared/${link.token}`;
    assert.equal(await dialog.getByTestId('share-link-url').innerText(), expected);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await dialog.getByTestId('share-link-copy').click();
    await dialog.getByText('Copied!').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
    assert.equal((await fetch(`${stack.service.url}/api/v1/shared/${link.token}`)).status, 200);

    await dialog.getByTestId('share-link-revoke').click();
    await dialog.getByTestId('share-link-create').waitFor();
    assert.equal(
      (await fetch(`${stack.service.url}/api/v1/shared/${link.token}`)).status,
      404,
      'the link ends at once',
    );
  },
);

scenario(
  'the share dialog warns about databases: on a database page and on a page holding a database block',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const database = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Budget' });
    await openPage(page, database.page_id);
    await page.getByTestId('share-button').click();
    assert.equal(
      await page.getByTestId('share-warning').innerText(),
      'Sharing this database will expose all its data (rows, properties) to viewers.',
    );

    const id = await createPage({
      title: 'With a table',
      content: { type: 'doc', content: [{ type: 'databaseBlock', attrs: { databaseId: database.id } }] },
    });
    await openPage(page, id);
    await page.getByTestId('share-button').click();
    assert.equal(
      await page.getByTestId('share-warning').innerText(),
      'This page contains inline databases. Their data will be visible to anyone with access to this page.',
    );
  },
);

scenario(
  'the first press of Comments answers at once while the panel is still loading, and typing goes into the new comment',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const id = await createPage({ title: 'Talked about', content: paragraph('body') });
    // The panel's code is held back until released, as on a slow first load.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const pattern = '**/assets/CommentsPanel-*.js';
    await page.route(pattern, async (route) => {
      await held;
      await route.fallback();
    });
    try {
      await openPage(page, id);
      await page.locator('.ProseMirror p').click();
      await page.getByTestId('comments-button').click();
      // Whatever the column shows while its code is on the way, it is there at once.
      const column = page.getByTestId('comments-panel-loading').or(page.getByTestId('comments-panel'));
      await expectVisible(page, column, {
        label: 'the comments column while loading',
      });
      release();
      await expectMenuItemsVisible(page, page.getByTestId('comments-panel'), 'button, textarea');
      // No click into the field: the press put the typing there.
      await page.keyboard.type('Typed right after the press');
      await page.keyboard.press('Control+Enter');
      await page.getByTestId('comment-content').getByText('Typed right after the press', { exact: true }).waitFor();
      const stored = await service.call('GET', `/api/v1/pages/${id}/comments`);
      assert.deepEqual(
        stored.map((c) => c.content),
        ['Typed right after the press'],
      );
      for (const size of [
        { width: 1200, height: 800 },
        { width: 800, height: 600 },
      ]) {
        await page.setViewportSize(size);
        await expectMenuItemsVisible(page, page.getByTestId('comments-panel'), 'button, textarea');
      }
    } finally {
      release();
      await page.unroute(pattern);
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  },
);

scenario(
  'comments: post with Ctrl+Enter, reply, edit, resolve two, "Show 2 resolved", and a deep link that shows and blinks a resolved one',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const id = await createPage({ title: 'Discussed', content: paragraph('body') });
    await openPage(page, id);
    await page.getByTestId('comments-button').click();
    const panel = page.getByTestId('comments-panel');
    await panel.getByText('No comments yet').waitFor();
    const form = panel.getByPlaceholder('Add a page comment…');
    for (const text of ['First remark', 'Second remark']) {
      await form.fill(text);
      await form.press('Control+Enter');
      await panel.getByTestId('comment-content').getByText(text, { exact: true }).waitFor();
    }
    assert.equal(await form.inputValue(), '');
    assert.equal(await panel.getByTestId('comments-open-count').innerText(), '2');

    const first = panel.getByTestId('comment-card').filter({ hasText: 'First remark' });
    await first.getByTestId('comment-reply-toggle').click();
    const reply = first.getByPlaceholder(/^Reply to .+…$/);
    await reply.fill('A reply');
    await reply.press('Control+Enter');
    await first.getByTestId('comment-reply').getByText('A reply').waitFor();

    await first.getByTestId('comment-edit').click();
    await first.getByTestId('comment-edit-text').fill('  First remark, edited  ');
    await first.getByText('Save', { exact: true }).click();
    await panel.getByText('First remark, edited', { exact: true }).waitFor();

    const comments = await service.call('GET', `/api/v1/pages/${id}/comments`);
    assert.deepEqual(
      comments.map((c) => [c.content, c.replies.map((r) => r.content)]),
      [
        ['First remark, edited', ['A reply']],
        ['Second remark', []],
      ],
    );

    for (const text of ['First remark, edited', 'Second remark']) {
      await panel.getByTestId('comment-card').filter({ hasText: text }).getByTestId('comment-resolve').click();
      await waitFor(
        `"${text}" hidden once resolved`,
        async () => (await panel.getByTestId('comment-card').filter({ hasText: text }).count()) === 0,
      );
    }
    const toggle = panel.getByTestId('comments-resolved-toggle');
    assert.equal(await toggle.innerText(), 'Show 2 resolved');
    await panel.getByText('No comments yet').waitFor();

    // A link from a notification: the panel opens on the resolved comment, shows it and blinks it.
    await openPage(page, id, `?openComment=${comments[1].id}`);
    const target = page.locator(`[data-comment-id="${comments[1].id}"]`);
    await target.waitFor();
    await waitFor('the comment blinking', () => target.evaluate((el) => el.classList.contains('blink-highlight')));
    assert.equal(await page.getByTestId('comments-resolved-toggle').innerText(), 'Hide resolved');
    await waitFor('the address without the parameter', () => !page.url().includes('openComment'));
  },
);

scenario(
  'the comments panel asks the service again every 30 s while open',
  () => stack?.page,
  async () => {
    const id = await createPage({ title: 'Polled', content: paragraph('body') });
    const second = await openSecondBrowser(stack);
    const page = second.page;
    await page.clock.install();
    await signIn({ page, devhost: stack.devhost }, EMAIL, PASSWORD);
    await openPage(page, id);
    await page.getByTestId('comments-button').click();
    const panel = page.getByTestId('comments-panel');
    await panel.getByText('No comments yet').waitFor();
    await service.call('POST', `/api/v1/pages/${id}/comments`, {
      content: 'Written elsewhere',
      parent_id: null,
      block_id: null,
    });
    await page.clock.runFor(29_000);
    assert.equal(await panel.getByText('Written elsewhere').count(), 0, 'not before 30 s');
    await page.clock.runFor(1_500);
    await panel.getByText('Written elsewhere').waitFor();
  },
);

scenario(
  'the table of contents lists the headings and indents a level-3 heading by 24 px',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const heading = (level, text) => ({ type: 'heading', attrs: { level }, content: [{ type: 'text', text }] });
    const id = await createPage({
      title: 'Outline',
      content: {
        type: 'doc',
        content: [heading(1, 'Top'), { type: 'paragraph', content: [{ type: 'text', text: 'x' }] }, heading(3, 'Deep')],
      },
    });
    await openPage(page, id);
    await page.locator('.ProseMirror h3').waitFor();
    await page.getByTestId('more-options').click();
    await page.getByTestId('toc-menu').click();
    const entries = page.getByTestId('toc-entry');
    await waitFor('two entries', async () => (await entries.count()) === 2);
    assert.deepEqual(await entries.allInnerTexts(), ['Top', 'Deep']);
    assert.deepEqual(await entries.evaluateAll((els) => els.map((el) => getComputedStyle(el).paddingLeft)), [
      '0px',
      '24px',
    ]);
  },
);

scenario(
  'the PDF export downloads a real PDF named from the title, and the margin choice survives a reload',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const id = await createPage({
      title: 'a/b:c',
      content: {
        type: 'doc',
        content: [
          { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Exported heading' }] },
          { type: 'paragraph', content: [{ type: 'text', text: 'Exported body text.' }] },
        ],
      },
    });
    await openPage(page, id);
    await page.locator('.ProseMirror h1').waitFor();
    await page.getByTestId('more-options').click();
    await page.getByTestId('pdf-export-menu').click();
    await page.getByTestId('pdf-margins-full').check();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      page.getByTestId('pdf-export-run').click(),
    ]);
    assert.equal(download.suggestedFilename(), 'a-b-c.pdf');
    const file = join(outDir, 'page-export.pdf');
    await download.saveAs(file);
    assert.equal(readFileSync(file).subarray(0, 5).toString('latin1'), '%PDF-');
    await toast(page, 'PDF exported ✓').waitFor();
    // The first page renders: the picture is kept beside the PDF for a look.
    execFileSync('pdftoppm', [
      '-png',
      '-r',
      '60',
      '-f',
      '1',
      '-l',
      '1',
      '-singlefile',
      file,
      join(outDir, 'page-export'),
    ]);
    assert.ok(existsSync(join(outDir, 'page-export.png')));

    await page.reload();
    await page.locator('.ProseMirror h1').waitFor();
    await page.getByTestId('more-options').click();
    await page.getByTestId('pdf-export-menu').click();
    assert.equal(await page.getByTestId('pdf-margins-full').isChecked(), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('ombry:pdf-export-config')), '{"margins":"full"}');
  },
);

/** Page 1 of a PDF as RGB pixels (pdftoppm's PPM), kept as a PNG beside it for a look. */
function firstPage(file, name) {
  const args = ['-r', '40', '-f', '1', '-l', '1', '-singlefile', file];
  execFileSync('pdftoppm', ['-png', ...args, join(outDir, name)]);
  const ppm = execFileSync('pdftoppm', args, { maxBuffer: 64 << 20 });
  const [, width, height] = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 40).toString('latin1')).map(Number);
  const start = ppm.length - width * height * 3;
  return {
    width,
    height,
    at: (x, y) => [...ppm.subarray(start + (y * width + x) * 3, start + (y * width + x) * 3 + 3)],
  };
}

function pixelsWhere(shot, test) {
  let count = 0;
  for (let y = 0; y < shot.height; y++) for (let x = 0; x < shot.width; x++) if (test(...shot.at(x, y))) count++;
  return count;
}

scenario(
  'a PDF exported with the view scrolled down starts at the title, leaves the toolbar out, and the menu closes',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const red = (text) => ({ type: 'text', marks: [{ type: 'textStyle', attrs: { color: '#ef4444' } }], text });
    const id = await createPage({
      title: 'Scrolled export',
      content: {
        type: 'doc',
        content: [
          { type: 'heading', attrs: { level: 1 }, content: [red('The top of the page')] },
          ...Array.from({ length: 70 }, (_, i) => ({
            type: 'paragraph',
            content: [{ type: 'text', text: `Line ${i + 1} of a long page that needs scrolling.` }],
          })),
        ],
      },
    });
    await page.setViewportSize({ width: 1200, height: 800 });
    await openPage(page, id);
    await page.locator('.ProseMirror p').last().waitFor();
    // Read down to the end, with the caret there, as before a real export.
    await page.locator('.ProseMirror p').last().click();
    await page.getByTestId('document-area').evaluate((area) => area.scrollTo(0, area.scrollHeight));
    await waitFor('the view scrolled down', () =>
      page.getByTestId('document-area').evaluate((area) => area.scrollTop > 1000),
    );
    await page.getByTestId('more-options').click();
    await expectMenuItemsVisible(page, page.getByTestId('more-options-menu'), 'button');
    await page.getByTestId('pdf-export-menu').click();
    await expectMenuItemsVisible(page, page.getByTestId('more-options-menu'), 'button, input');
    await page.getByTestId('pdf-margins-printing').check();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      page.getByTestId('pdf-export-run').click(),
    ]);
    const file = join(outDir, 'scrolled-export.pdf');
    await download.saveAs(file);
    await toast(page, 'PDF exported ✓').waitFor();

    const shot = firstPage(file, 'scrolled-export');
    // The red heading right under the title is on page 1 only when the copy starts at the top.
    const redPixels = pixelsWhere(shot, (r, g, b) => r > 200 && g < 120 && b < 120);
    assert.ok(redPixels > 20, `page 1 lacks the page's first heading (${redPixels} red pixels)`);
    // The formatting toolbar is a band of grey buttons between the rule and the first heading:
    // nothing grey-blue (its icons) may be drawn above the heading's first red row.
    let firstRed = shot.height;
    for (let y = 0; y < shot.height && firstRed === shot.height; y++)
      for (let x = 0; x < shot.width; x++) {
        const [r, g, b] = shot.at(x, y);
        if (r > 200 && g < 120 && b < 120) {
          firstRed = y;
          break;
        }
      }
    let ink = 0;
    for (let y = 0; y < firstRed; y++)
      for (let x = 0; x < shot.width; x++) {
        const [r, g, b] = shot.at(x, y);
        if (r < 235 && Math.abs(r - g) < 25 && Math.abs(g - b) < 25) ink++;
      }
    // The title and the rule under it, no more: at 40 dpi with printing margins they come to about
    // 550 grey pixels, and the toolbar's buttons and the page glyph add some 700.
    assert.ok(ink < 900, `grey above the first heading: ${ink} pixels, a toolbar or glyph drawn`);
    // The export is done with the menu: it closes.
    await page.getByTestId('more-options-menu').waitFor({ state: 'detached' });
  },
);

scenario(
  'the template picker searches names and descriptions and says when nothing matches',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const id = await createPage({ title: '' });
    await openPage(page, id);
    await page.getByTestId('browse-templates').click();
    const picker = page.getByTestId('template-picker');
    await picker.getByText('Choose a template').waitFor();
    const search = picker.getByPlaceholder('Search templates…');
    assert.equal(await search.evaluate((el) => el === document.activeElement), true, 'the search field has the focus');
    await search.fill('zzz');
    await picker.getByText('No templates match "zzz"').waitFor();
    await picker.getByLabel('Clear').click();
    await waitFor(
      'every template again',
      async () => (await picker.locator('button[data-testid^="template-"]').count()) === 6,
    );
    await search.fill('EXPECTED vs');
    assert.deepEqual(
      await picker.locator('button[data-testid^="template-"]').evaluateAll((els) => els.map((el) => el.dataset.testid)),
      ['template-bug-report'],
    );
    await picker.getByTestId('template-bug-report').click();
    await waitFor('the template in the editor', async () => (await editorText(page)).includes('Steps to Reproduce'));
    await waitFor('the template saved', async () =>
      JSON.stringify((await service.call('GET', `/api/v1/pages/${id}`)).content).includes('Steps to Reproduce'),
    );
  },
);
