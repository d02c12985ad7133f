// The "/" menu: a suggestion on "/" that lists the block items and runs the chosen one.
import { Extension, type Editor, type Range } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import Suggestion from '@tiptap/suggestion';
import { sendWindowEvent } from '../../app/windowEvents';
import { filterSlashItems, groupByCategory, type SlashItem } from './slashItems';
import { menuPopup, textSpan } from './menuPopup';

export const slashCommandKey = new PluginKey('slashCommand');

export function runSlashItem(editor: Editor, range: Range, item: SlashItem): void {
  const chain = editor.chain().focus().deleteRange(range);
  const { action } = item;
  if (action.kind === 'commands') {
    action.run(chain).run();
    return;
  }
  chain.run();
  if (action.name === 'open-media-picker') sendWindowEvent(action.name, action.detail);
  else if (action.name === 'open-url-input') sendWindowEvent(action.name, action.detail);
  else sendWindowEvent(action.name);
}

function slashRow(item: SlashItem): HTMLElement {
  const row = document.createElement('button');
  row.type = 'button';
  const text = document.createElement('span');
  text.className = 'menu-row-text';
  text.append(textSpan('menu-row-title', item.title), textSpan('menu-row-description', item.description));
  row.append(textSpan('menu-row-icon', item.icon), text);
  return row;
}

export const SlashCommands = Extension.create({
  name: 'slashCommands',
  addProseMirrorPlugins() {
    return [
      Suggestion<SlashItem>({
        editor: this.editor,
        char: '/',
        pluginKey: slashCommandKey,
        items: ({ query }) => filterSlashItems(query),
        command: ({ editor, range, props }) => runSlashItem(editor, range, props),
        render: menuPopup<SlashItem>({
          theme: 'ombry-slash',
          wrap: true,
          className: 'slash-menu',
          empty: 'No matching commands',
          groups: groupByCategory,
          row: slashRow,
        }),
      }),
    ];
  },
});
