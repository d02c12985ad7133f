// YouTube block: TipTap's node (its paste rule and `setYoutubeVideo`), drawn in the resizable
// frame; the embed address is always rebuilt from the stored link, never taken as it stands.
import TiptapYoutube from '@tiptap/extension-youtube';
import { frameWidth } from './mediaRules';
import { FRAME_ALLOW, frameSandbox, youtubeEmbedUrl } from './mediaUrls';
import { youtubeView } from './embedViews';

const numberAttr = (name: string, fallback: number) => ({
  default: fallback,
  parseHTML: (el: HTMLElement) => {
    const value = Number(el.closest('[data-youtube-video]')?.getAttribute(name) ?? NaN);
    return Number.isFinite(value) ? value : fallback;
  },
});

export const Youtube = TiptapYoutube.extend({
  addAttributes() {
    return {
      src: { default: null },
      start: { default: 0 },
      width: numberAttr('data-width', 100),
      height: numberAttr('data-height', 360),
    };
  },
  renderHTML({ node }) {
    const embed = youtubeEmbedUrl(node.attrs.src, Number(node.attrs.start));
    const width = frameWidth(node.attrs.width);
    const height = Number.isFinite(Number(node.attrs.height)) ? Number(node.attrs.height) : 360;
    return [
      'div',
      {
        'data-youtube-video': '',
        class: 'qv-youtube-embed',
        'data-width': String(width),
        'data-height': String(height),
      },
      [
        'iframe',
        {
          ...(embed ? { src: embed } : {}),
          width: '640',
          height: String(height),
          allowfullscreen: 'true',
          allow: FRAME_ALLOW,
          sandbox: embed ? frameSandbox(embed) : '',
        },
      ],
    ];
  },
  addNodeView() {
    return youtubeView;
  },
}).configure({ inline: false });
