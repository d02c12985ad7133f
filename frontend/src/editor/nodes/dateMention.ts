// A calendar date inside the text (YYYY-MM-DD), shown as a chip relative to today.
import { Node } from '@tiptap/core';
import i18n from 'i18next';
import { dateLabel } from './dateLabel';

export function dateMentionLabel(date: unknown, now = new Date()): string {
  return dateLabel(date, now, i18n.language || 'en', {
    today: i18n.t('editor:date.today'),
    tomorrow: i18n.t('editor:date.tomorrow'),
    yesterday: i18n.t('editor:date.yesterday'),
    prefix: '📅 ',
  });
}

export const DateMention = Node.create({
  name: 'dateMention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return {
      date: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-date'),
        renderHTML: (a) => ({ 'data-date': a.date }),
      },
    };
  },
  parseHTML() {
    // The second rule reads chips saved before the current HTML form.
    return [{ tag: 'span[data-type="dateMention"]' }, { tag: 'span[data-type="date-mention"]' }];
  },
  renderHTML({ HTMLAttributes, node }) {
    return [
      'span',
      { ...HTMLAttributes, 'data-type': 'dateMention', class: 'date-mention', contenteditable: 'false' },
      dateMentionLabel(node.attrs.date),
    ];
  },
  renderText({ node }) {
    return dateMentionLabel(node.attrs.date);
  },
});
