// The "@" menu: dates, pages and members of the workspace, read from the editor's live lists at
// each query. Choosing a member tells the service once, from this menu only, so mentions that
// arrive through the shared document never notify again.
import { Extension, type Editor, type Range } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import Suggestion from '@tiptap/suggestion';
import { mentionItems, type MentionItem, type MentionMember, type MentionPage } from './mentionItems';
import { menuPopup, textSpan } from './menuPopup';
import type { MenuGroup } from './slashItems';

export const mentionSuggestionKey = new PluginKey('mentionSuggestion');

export interface MentionSources {
  pages(): readonly MentionPage[];
  members(): readonly MentionMember[];
  pageId(): string | null;
  notify(pageId: string, userId: string): Promise<unknown>;
  now?: () => Date;
}

export function chooseMention(editor: Editor, range: Range, item: MentionItem, sources: MentionSources): void {
  const chain = editor.chain().focus().deleteRange(range);
  if (item.type === 'date') {
    chain.insertContent({ type: 'dateMention', attrs: { date: item.date } }).run();
    return;
  }
  if (item.type === 'page') {
    const page = sources.pages().find((p) => p.id === item.id);
    if (page) chain.insertContent({ type: 'pageMention', attrs: { pageId: page.id } });
    chain.run();
    return;
  }
  const member = sources.members().find((m) => m.user_id === item.id);
  if (!member) {
    chain.run();
    return;
  }
  chain.insertContent({ type: 'userMention', attrs: { userId: member.user_id, userName: member.name } }).run();
  const pageId = sources.pageId();
  if (pageId) sources.notify(pageId, member.user_id).catch(() => undefined);
}

const TYPE_WORD = { date: 'Date', page: 'Page', user: 'User' } as const;

function mentionRow(item: MentionItem): HTMLElement {
  const row = document.createElement('button');
  row.type = 'button';
  const icon = item.type === 'date' ? '📅' : item.type === 'page' ? item.icon || '📄' : '👤';
  row.append(
    textSpan('menu-row-icon', icon),
    textSpan('menu-row-title', item.title),
    textSpan('menu-row-type', TYPE_WORD[item.type]),
  );
  return row;
}

const oneGroup = (items: readonly MentionItem[]): MenuGroup<MentionItem>[] => [
  { heading: '', items: items.map((item, index) => ({ item, index })) },
];

export function createMentions(sources: MentionSources) {
  return Extension.create({
    name: 'mentions',
    addProseMirrorPlugins() {
      return [
        Suggestion<MentionItem>({
          editor: this.editor,
          char: '@',
          pluginKey: mentionSuggestionKey,
          items: ({ query }) => mentionItems(query, sources.pages(), sources.members(), sources.now?.() ?? new Date()),
          command: ({ editor, range, props }) => chooseMention(editor, range, props, sources),
          render: menuPopup<MentionItem>({
            theme: 'ombry-mention',
            wrap: false,
            className: 'mention-menu',
            empty: 'No matches found',
            groups: oneGroup,
            row: mentionRow,
          }),
        }),
      ];
    },
  });
}
