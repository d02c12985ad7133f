// Assistant replies to safe DOM: markdown rendered with marked, cleaned by an allow-list, and
// page tokens turned into chips afterwards, from ids of the id shape, with titles set as text.
import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { API_URL } from '../../config';

export interface ChipPage {
  id: string;
  title: string;
  icon?: string | null;
  pageType?: string | null;
}

const PAGE_ID_SHAPE = /^[0-9a-fA-F-]+$/;
const LINKED_TOKEN = /\[[^\]\n]*\]\(\s*\[\[page:([0-9a-fA-F-]+)\]\]\s*\)/g;
const TOKEN = /\[\[page:([0-9a-fA-F-]+)\]\]/g;

const WEB_OR_MAIL = /^(?:https?:|mailto:)/i;

export const isPageId = (id: string) => PAGE_ID_SHAPE.test(id);

// Our own service's files are the only images shown: a remote image would tell its host that
// the reply was read, and what the model put into its address.
const IMAGE_SOURCES = [`${API_URL.replace(/\/$/, '')}/api/v1/files/`];

const ALLOWED_TAGS = [
  'p',
  'br',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'em',
  'strong',
  'del',
  's',
  'code',
  'pre',
  'blockquote',
  'ol',
  'ul',
  'li',
  'input',
  'table',
  'thead',
  'tbody',
  'tr',
  'th',
  'td',
  'hr',
  'a',
  'img',
];
const ALLOWED_ATTR = ['href', 'src', 'alt', 'title', 'type', 'checked', 'disabled', 'start', 'align'];

let purifier: ReturnType<typeof DOMPurify> | null = null;

function sanitizer(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  const p = DOMPurify(window);
  p.addHook('afterSanitizeAttributes', (node) => {
    const element = node as Element;
    switch (element.nodeName) {
      case 'A':
        // Links leave the application: the window opens them in the system's browser.
        if (!WEB_OR_MAIL.test(element.getAttribute('href') ?? '')) element.removeAttribute('href');
        if (element.hasAttribute('href')) {
          element.setAttribute('target', '_blank');
          element.setAttribute('rel', 'noopener noreferrer');
        }
        break;
      case 'IMG': {
        const src = element.getAttribute('src') ?? '';
        if (!IMAGE_SOURCES.some((prefix) => src.startsWith(prefix))) element.remove();
        break;
      }
      case 'INPUT':
        if (element.getAttribute('type') !== 'checkbox') element.remove();
        else element.setAttribute('disabled', '');
        break;
    }
  });
  purifier = p;
  return p;
}

function chipFor(doc: Document, id: string, pages: readonly ChipPage[]): HTMLElement {
  const chip = doc.createElement('span');
  chip.className = 'assistant-page-chip';
  chip.setAttribute('data-page-id', id);
  chip.setAttribute('role', 'link');
  const page = pages.find((p) => p.id === id);
  if (page) {
    const title = page.title || 'Untitled';
    chip.setAttribute('title', title);
    chip.textContent = `${page.icon || (page.pageType === 'database' ? '[db]' : '[page]')} ${title}`;
    return chip;
  }
  chip.setAttribute('title', 'Untitled');
  chip.append(doc.createTextNode('[page] '));
  const name = doc.createElement('em');
  name.textContent = 'Untitled';
  const short = doc.createElement('small');
  short.textContent = ` #${id.slice(0, 4)}`;
  chip.append(name, short);
  return chip;
}

/** Replaces page tokens in text outside code with chips. */
function placeChips(root: DocumentFragment, pages: readonly ChipPage[]): void {
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.parentElement?.closest('code, pre')) texts.push(node as Text);
  }
  for (const text of texts) {
    const value = text.data;
    if (!value.includes('[[page:')) continue;
    const parts: Node[] = [];
    let last = 0;
    for (const match of value.matchAll(TOKEN)) {
      const id = match[1]!;
      if (match.index > last) parts.push(doc.createTextNode(value.slice(last, match.index)));
      parts.push(chipFor(doc, id, pages));
      last = match.index + match[0].length;
    }
    if (last < value.length) parts.push(doc.createTextNode(value.slice(last)));
    text.replaceWith(...parts);
  }
}

/** The reply as a fragment of safe nodes, ready to be placed into the message list. */
export function renderAssistantMarkdown(text: string, pages: readonly ChipPage[]): DocumentFragment {
  const unwrapped = text.replace(LINKED_TOKEN, '[[page:$1]]');
  const html = marked.parse(unwrapped, { gfm: true, breaks: true, async: false }) as string;
  const fragment =
    sanitizer().sanitize(html, {
      ALLOWED_TAGS,
      ALLOWED_ATTR,
      ALLOW_DATA_ATTR: false,
      ALLOW_ARIA_ATTR: false,
      RETURN_DOM_FRAGMENT: true,
    }) ?? document.createDocumentFragment();
  placeChips(fragment, pages);
  return fragment;
}
