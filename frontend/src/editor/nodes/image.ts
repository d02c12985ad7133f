// Image block: an uploaded (or pasted) picture with a width in percent, an alignment and a
// caption, written to HTML as a figure. The view draws the frame, the toolbar and the fallback.
import TiptapImage from '@tiptap/extension-image';
import { imageView } from './imageView';
import { percentWidth } from './mediaRules';

/** Reads an attribute from the inner img when there is one, else from the element. */
const picture = (el: HTMLElement): HTMLElement => (el.tagName === 'IMG' ? el : (el.querySelector('img') ?? el));

export const Image = TiptapImage.extend({
  addAttributes() {
    return {
      src: { default: null, parseHTML: (el) => picture(el).getAttribute('src') },
      alt: { default: null, parseHTML: (el) => picture(el).getAttribute('alt') },
      title: { default: null, parseHTML: (el) => picture(el).getAttribute('title') },
      width: {
        default: null,
        parseHTML: (el) =>
          el.getAttribute('data-width') ?? picture(el).getAttribute('data-width') ?? (picture(el).style.width || null),
      },
      alignment: { default: 'left', parseHTML: (el) => el.getAttribute('data-alignment') ?? 'left' },
      caption: {
        default: '',
        parseHTML: (el) => el.querySelector('figcaption')?.textContent ?? el.getAttribute('data-caption') ?? '',
      },
    };
  },
  parseHTML() {
    return [{ tag: 'figure', getAttrs: (el) => (el.querySelector('img[src]') ? null : false) }, { tag: 'img[src]' }];
  },
  renderHTML({ node }) {
    const { src, alt, title, alignment, caption } = node.attrs as Record<string, string | null>;
    const width = percentWidth(node.attrs.width);
    const figure: Record<string, string> = { 'data-image-block': '' };
    if (width) figure['data-width'] = width;
    if (alignment) figure['data-alignment'] = alignment;
    const img: Record<string, string> = { src: src ?? '', class: 'qv-image' };
    if (alt) img.alt = alt;
    if (title) img.title = title;
    return caption ? ['figure', figure, ['img', img], ['figcaption', {}, caption]] : ['figure', figure, ['img', img]];
  },
  addNodeView() {
    return imageView;
  },
}).configure({ inline: false, allowBase64: true });
