// Content written by someone else, as an attacker would write it: a workspace member stores a page
// whose colours carry declarations and addresses through the REST API, and a clipboard carries the
// same colours and elements that clobber the parser. The owner's window, a visitor of the public
// link and a paste show the text without those styles and never call the beacon, and what is
// saved back holds no such colour.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { openSecondBrowser, startStack, waitFor } from '../support/stack.mjs';

const OWNER = 'owner-hostile@example.test';
const MEMBER = 'member-hostile@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const COLLAB_SETTLE_MS = 2500;

let stack;
let owner;
let member;
let workspace;
let beacon;
const ids = {};

/** A loopback listener that counts what reaches it, by path. */
function startBeacon() {
  const hits = [];
  const server = http.createServer((request, response) => {
    hits.push(request.url);
    response.writeHead(200, { 'content-type': 'image/gif', 'access-control-allow-origin': '*' });
    // A 1x1 transparent GIF, so the control image loads.
    response.end(Buffer.from('R0lGODlhAQABAAAAACH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64'));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        hits,
        stolen: () => hits.filter((path) => !path.startsWith('/control')),
        stop: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

/** Colours that each carry more than a colour: a cover, an address, an expression. */
const hostileColours = () => [
  'red; position: fixed; inset: 0; z-index: 99999; background: white',
  `#f00; background-image: url(${beacon.url}/text-colour)`,
  'expression(alert(1))',
  `yellow; position: absolute; background-image: url(${beacon.url}/highlight)`,
];

const word = (text, mark) => ({ type: 'text', text, marks: [mark] });

/** The member's page: coloured words, then an image from the beacon that shows the page was drawn. */
function hostileDoc(control) {
  const [cover, address, expression, highlight] = hostileColours();
  return {
    type: 'doc',
    content: [
      {
        type: 'paragraph',
        content: [
          word('Covered ', { type: 'textStyle', attrs: { color: cover } }),
          word('Called ', { type: 'textStyle', attrs: { color: address } }),
          word('Evaluated ', { type: 'textStyle', attrs: { color: expression } }),
          word('Lit', { type: 'highlight', attrs: { color: highlight } }),
        ],
      },
      { type: 'paragraph', content: [word('Still red', { type: 'textStyle', attrs: { color: '#ef4444' } })] },
      { type: 'image', attrs: { src: `${beacon.url}/${control}.gif`, alt: 'control' } },
    ],
  };
}

/** Every colour in a stored document: all of them plain colour values or none. */
function storedColours(doc) {
  const found = [];
  const walk = (node) => {
    for (const mark of node.marks ?? []) if (mark.attrs && 'color' in mark.attrs) found.push(mark.attrs.color);
    for (const child of node.content ?? []) walk(child);
  };
  walk(doc);
  return found;
}

const SOUND = /^(#[0-9a-f]{3,8}|rgba?\([\d.,%\s/]+\)|[a-z]+)$/i;

/** What the page shows of the coloured words: their style attributes and computed positions. */
function drawnColours(page) {
  return page.evaluate(() => {
    const editor = document.querySelector('.ProseMirror');
    return Array.from(editor.querySelectorAll('span, mark')).map((el) => ({
      text: el.textContent,
      style: el.getAttribute('style') ?? '',
      position: getComputedStyle(el).position,
      backgroundImage: getComputedStyle(el).backgroundImage,
    }));
  });
}

async function expectDrawnWithoutStyles(page, control) {
  const editor = page.locator('.ProseMirror');
  await editor.getByText('Covered').waitFor();
  // The control image comes after the coloured words: once it was fetched, the words were drawn.
  await waitFor(`the ${control} image fetched`, () => beacon.hits.some((path) => path.startsWith(`/${control}`)));
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const words = ['Covered', 'Called', 'Evaluated', 'Lit', 'Still red'];
  // The editor is built again when live collaboration starts; wait for the copy that stays.
  await waitFor('every word shown', async () => {
    const shown = await editor.innerText();
    return words.every((text) => shown.includes(text));
  });
  const drawn = await drawnColours(page);
  for (const d of drawn) {
    assert.doesNotMatch(d.style, /position|url\(|expression|inset|z-index/, `${d.text}: ${d.style}`);
    assert.equal(d.position, 'static', `${d.text} stays in the text`);
    assert.equal(d.backgroundImage, 'none', `${d.text} has no background image`);
  }
  assert.ok(drawn.some((d) => d.text === 'Still red' && /color: (#ef4444|rgb\(239, 68, 68\))/.test(d.style)));
  // The text is where the words are, not a box over the window.
  const hit = await page.evaluate(() => document.elementFromPoint(5, 5)?.closest('.ProseMirror') === null);
  assert.ok(hit, 'the window corner is not covered by the page text');
  assert.deepEqual(beacon.stolen(), [], 'no request reached the beacon from a style');
}

async function paste(page, html) {
  await page.evaluate((h) => {
    const data = new DataTransfer();
    data.setData('text/html', h);
    data.setData('text/plain', '');
    document
      .querySelector('.ProseMirror')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, html);
}

before(async () => {
  beacon = await startBeacon();
  stack = await startStack();
  owner = new ServiceClient(stack.service.url);
  member = new ServiceClient(stack.service.url);
  await owner.register(OWNER, PASSWORD);
  await member.register(MEMBER, PASSWORD);
  [workspace] = await owner.call('GET', '/api/v1/workspaces');
  const { token } = await owner.call('POST', `/api/v1/workspaces/${workspace.id}/invitations`, {
    email: MEMBER,
    role: 'member',
  });
  await member.call('POST', `/api/v1/invitations/${token}/accept`);
  const create = async (title) => (await owner.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title })).id;
  ids.edited = await create('Written by a member');
  ids.public = await create('Shared by a link');
  ids.pasted = await create('Pasted into');
  // The member writes the content: the owner's window has never seen it.
  await member.call('PATCH', `/api/v1/pages/${ids.edited}`, { content: hostileDoc('control-owner') });
  await member.call('PATCH', `/api/v1/pages/${ids.public}`, { content: hostileDoc('control-visitor') });
  await signIn(stack, OWNER, PASSWORD);
});

after(async () => {
  await stack?.stop();
  await beacon?.stop();
});

scenario(
  "the owner's window shows the member's text without the styles, and an edit saves no such colour",
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.goto(`${stack.devhost.url}/app/page/${ids.edited}`);
    await page.locator('.ProseMirror').getByText('Covered').waitFor();
    await page.waitForTimeout(COLLAB_SETTLE_MS);
    await expectDrawnWithoutStyles(page, 'control-owner');

    await page.locator('.ProseMirror').getByText('Still red').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and edited');
    await waitFor('the edit on the service', async () =>
      JSON.stringify((await owner.call('GET', `/api/v1/pages/${ids.edited}`)).content).includes('and edited'),
    );
    const stored = (await owner.call('GET', `/api/v1/pages/${ids.edited}`)).content;
    const colours = storedColours(stored);
    assert.ok(colours.includes('#ef4444'), `the sound colour is kept: ${JSON.stringify(colours)}`);
    for (const colour of colours) assert.ok(colour === null || SOUND.test(colour), `stored colour ${colour}`);
    assert.match(JSON.stringify(stored), /Covered .*Called .*Evaluated .*Lit/);
    assert.deepEqual(beacon.stolen(), []);
  },
);

scenario(
  'a visitor of the public link sees the text without the styles',
  () => stack?.page,
  async () => {
    const { token } = await owner.call('POST', `/api/v1/pages/${ids.public}/share-link`, {});
    const visitor = await openSecondBrowser(stack);
    await visitor.page.goto(`${stack.devhost.url}/shared/${token}`);
    await expectDrawnWithoutStyles(visitor.page, 'control-visitor');
  },
);

scenario(
  'a paste keeps its text without the styles, and a clobbering form loses nothing around it',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.goto(`${stack.devhost.url}/app/page/${ids.pasted}`);
    await page.locator('.ProseMirror').waitFor();
    await page.waitForTimeout(COLLAB_SETTLE_MS);
    await page.locator('.ProseMirror').click();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));

    await paste(page, '<p>Keep this</p><form><input name="nodeName">1</form><p>And this</p>');
    await page.locator('.ProseMirror').getByText('And this').waitFor();
    assert.match(await page.locator('.ProseMirror').innerText(), /Keep this[\s\S]*And this/);

    const [cover, address, , highlight] = hostileColours();
    await paste(
      page,
      `<p><span style="color: #22c55e">Green</span> <mark data-color="${cover}">Covered</mark> ` +
        `<mark data-color="${highlight}">Lit</mark> <span data-color="${address}" style="color: ${address}">Called</span> ` +
        `<span>Evaluated</span> <span style="color: #ef4444">Still red</span></p><img src="${beacon.url}/control-paste.gif">`,
    );
    await expectDrawnWithoutStyles(page, 'control-paste');
    await waitFor('the pasted text on the service', async () =>
      JSON.stringify((await owner.call('GET', `/api/v1/pages/${ids.pasted}`)).content).includes('Still red'),
    );
    const stored = (await owner.call('GET', `/api/v1/pages/${ids.pasted}`)).content;
    for (const colour of storedColours(stored)) assert.ok(colour === null || SOUND.test(colour), `stored ${colour}`);
    assert.match(JSON.stringify(stored), /Keep this.*And this/);
    assert.deepEqual(errors, []);
  },
);
