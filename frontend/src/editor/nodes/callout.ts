// Callout: a coloured box of blocks (info, warning, tip or error) with the type's icon.
import { Node } from '@tiptap/core';
import { calloutType } from '../attributeRules';
import { ownEntry } from '../../app/ownEntry';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    callout: {
      setCallout: (type?: string) => ReturnType;
    };
  }
}

const ICONS: Readonly<Record<string, string>> = { info: 'ℹ️', warning: '⚠️', tip: '💡', error: '🚨' };

export function calloutIcon(type: unknown): string {
  return ownEntry(ICONS, type) ?? '💡';
}

export const Callout = Node.create({
  name: 'callout',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return { type: { default: 'info', rendered: false } };
  },
  parseHTML() {
    return [
      {
        tag: 'div[data-callout]',
        contentElement: (el) => el.querySelector(':scope > .callout-content') ?? el,
        getAttrs: (el) => ({ type: calloutType(el.getAttribute('data-type')) }),
      },
      // Callouts saved before the current HTML form.
      {
        tag: 'div[data-type="callout"]',
        getAttrs: (el) => ({ type: calloutType(el.getAttribute('data-callout-type')) }),
      },
    ];
  },
  renderHTML({ node }) {
    const type = calloutType(node.attrs.type);
    return [
      'div',
      { 'data-callout': '', 'data-type': type, class: `callout callout-${type}` },
      ['span', { class: 'callout-icon', contenteditable: 'false' }, calloutIcon(type)],
      ['div', { class: 'callout-content' }, 0],
    ];
  },
  addCommands() {
    return {
      setCallout:
        (type = 'info') =>
        ({ commands }) =>
          commands.wrapIn(this.name, { type }),
    };
  },
});
