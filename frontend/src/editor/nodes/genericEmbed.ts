// Embedded web content (Figma, Loom or any page) by address, drawn in the resizable frame.
import { Node } from '@tiptap/core';
import { appUrlPolicy } from './appUrlPolicy';
import { percentWidth } from './mediaRules';
import { FRAME_ALLOW, allowedUrl, embedAddress, frameSandbox } from './mediaUrls';
import { embedView } from './embedViews';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    genericEmbed: { insertEmbed: (url: string) => ReturnType };
  }
}

export const GenericEmbed = Node.create({
  name: 'genericEmbed',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return {
      src: {
        default: '',
        parseHTML: (el) => el.querySelector('iframe')?.getAttribute('src') ?? el.getAttribute('data-src') ?? '',
      },
      title: {
        default: 'Embedded content',
        parseHTML: (el) => el.querySelector('iframe')?.getAttribute('title') || 'Embedded content',
      },
      width: { default: null, parseHTML: (el) => el.getAttribute('data-width') },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-embed]' }];
  },
  renderHTML({ node }) {
    const src = allowedUrl(node.attrs.src, appUrlPolicy());
    const width = percentWidth(node.attrs.width);
    return [
      'div',
      { 'data-embed': '', class: 'qv-embed', ...(width ? { 'data-width': width } : {}) },
      [
        'iframe',
        {
          ...(src ? { src } : {}),
          title: String(node.attrs.title || 'Embedded content'),
          frameborder: '0',
          allowfullscreen: 'true',
          allow: FRAME_ALLOW,
          loading: 'lazy',
          sandbox: src ? frameSandbox(src) : '',
        },
      ],
    ];
  },
  addCommands() {
    return {
      insertEmbed:
        (url) =>
        ({ commands }) => {
          const entered = url.trim();
          const src = embedAddress(entered);
          if (entered === '' || !allowedUrl(src, appUrlPolicy())) return false;
          return commands.insertContent({ type: this.name, attrs: { src, title: entered } });
        },
    };
  },
  addNodeView() {
    return embedView;
  },
});
