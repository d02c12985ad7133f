// Link to another page, shown as a chip with the page's icon and title; a click peeks the page.
import { Node } from '@tiptap/core';
import { sendWindowEvent } from '../../app/windowEvents';
import type { MentionPage } from '../menus/mentionItems';

export interface PageChip {
  icon: string;
  title: string;
  /** Shown in italics with `suffix` after it. */
  untitled: boolean;
  suffix: string;
  tooltip: string;
}

export function pageChip(pageId: string, page: MentionPage | undefined): PageChip {
  const icon = page?.icon || '📄';
  if (page && page.title) return { icon, title: page.title, untitled: false, suffix: '', tooltip: page.title };
  return {
    icon,
    title: 'Untitled',
    untitled: true,
    suffix: `#${pageId.slice(0, 4)}`,
    tooltip: page ? `Untitled page (${pageId.slice(0, 6)})` : pageId,
  };
}

export interface PageMentionStorage {
  pages: readonly MentionPage[];
  /** Hands the workspace's page list to the chips, which redraw. */
  setPages(pages: readonly MentionPage[]): void;
  redraws: Set<() => void>;
}

export const PageMention = Node.create<Record<string, never>, PageMentionStorage>({
  name: 'pageMention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addStorage() {
    const storage: PageMentionStorage = {
      pages: [],
      redraws: new Set(),
      setPages(pages) {
        storage.pages = pages;
        storage.redraws.forEach((redraw) => redraw());
      },
    };
    return storage;
  },
  addAttributes() {
    return {
      pageId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-page-id'),
        renderHTML: (a) => (a.pageId ? { 'data-page-id': a.pageId } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-type="page-mention"]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', { ...HTMLAttributes, 'data-type': 'page-mention', class: 'page-mention' }, '📄'];
  },
  renderText() {
    return '📄';
  },
  addNodeView() {
    return ({ node }) => {
      const storage = this.storage;
      const pageId = String(node.attrs.pageId ?? '');
      const dom = document.createElement('span');
      dom.className = 'page-mention';
      dom.contentEditable = 'false';
      dom.setAttribute('data-type', 'page-mention');
      if (pageId) dom.setAttribute('data-page-id', pageId);
      const draw = () => {
        const chip = pageChip(
          pageId,
          storage.pages.find((p) => p.id === pageId),
        );
        const icon = document.createElement('span');
        icon.className = 'page-mention-icon';
        icon.textContent = chip.icon;
        const title = document.createElement(chip.untitled ? 'em' : 'span');
        title.className = 'page-mention-title';
        title.textContent = chip.title;
        dom.replaceChildren(icon, title);
        if (chip.suffix) dom.append(chip.suffix);
        dom.title = chip.tooltip;
      };
      draw();
      storage.redraws.add(draw);
      dom.addEventListener('click', (event) => {
        event.preventDefault();
        if (pageId) sendWindowEvent('peek-page', { pageId });
      });
      return { dom, destroy: () => storage.redraws.delete(draw) };
    };
  },
});
