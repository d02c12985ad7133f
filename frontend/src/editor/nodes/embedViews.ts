// Views of the YouTube and web-embed blocks: a sandboxed iframe in the resizable frame, or a
// line of text when the stored address may not be framed.
import type { NodeViewRendererProps } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import i18n from 'i18next';
import { appUrlPolicy } from './appUrlPolicy';
import { createResizableFrame } from './resizableFrame';
import { selectionMark } from './selectionMark';
import { frameWidth } from './mediaRules';
import { FRAME_ALLOW, allowedUrl, frameSandbox, youtubeEmbedUrl } from './mediaUrls';

interface FrameKind {
  className: string;
  boxClass: string;
  /** The iframe's address, or null when the node's may not be framed. */
  address(node: PmNode): string | null;
  title(node: PmNode): string;
  empty(): string;
  /** The stored form of a new width in percent. */
  stored(percent: number): unknown;
}

const YOUTUBE: FrameKind = {
  className: 'qv-youtube-embed',
  boxClass: 'qv-youtube-box',
  address: (node) => youtubeEmbedUrl(node.attrs.src, Number(node.attrs.start)),
  title: () => 'YouTube video',
  empty: () => i18n.t('editor:media.noVideoUrl'),
  stored: (percent) => percent,
};

const EMBED: FrameKind = {
  className: 'qv-embed',
  boxClass: 'qv-embed-box',
  address: (node) => allowedUrl(node.attrs.src, appUrlPolicy()),
  title: (node) => String(node.attrs.title || 'Embedded content'),
  empty: () => i18n.t('editor:media.cannotEmbed'),
  stored: (percent) => `${String(percent)}%`,
};

function framedView(kind: FrameKind, { node, editor, getPos }: NodeViewRendererProps) {
  let current: PmNode = node;
  const dom = document.createElement('div');
  dom.className = kind.className;
  const selection = selectionMark(dom, render);
  const frame = createResizableFrame(frameWidth(node.attrs.width), (percent) => {
    const at = typeof getPos === 'function' ? getPos() : undefined;
    if (at !== undefined) editor.view.dispatch(editor.state.tr.setNodeAttribute(at, 'width', kind.stored(percent)));
  });
  const box = document.createElement('div');
  box.className = kind.boxClass;
  frame.dom.append(box);
  dom.append(frame.dom);
  let shown: string | null | undefined;

  function render() {
    frame.setWidth(frameWidth(current.attrs.width));
    frame.setActive(selection.selected && editor.isEditable);
    const address = kind.address(current);
    const title = kind.title(current);
    const iframe = box.querySelector('iframe');
    if (iframe && address === shown) {
      if (iframe.title !== title) iframe.title = title;
      return;
    }
    shown = address;
    if (!address) {
      const text = document.createElement('div');
      text.className = 'qv-embed-empty';
      text.textContent = kind.empty();
      box.replaceChildren(text);
      return;
    }
    const frameEl = document.createElement('iframe');
    // The sandbox is set before the address, so the page never runs outside it.
    frameEl.setAttribute('sandbox', frameSandbox(address));
    frameEl.setAttribute('allow', FRAME_ALLOW);
    frameEl.setAttribute('allowfullscreen', 'true');
    frameEl.setAttribute('loading', 'lazy');
    frameEl.setAttribute('frameborder', '0');
    frameEl.title = title;
    frameEl.src = address;
    box.replaceChildren(frameEl);
  }
  render();

  return {
    dom,
    update: (updated: PmNode) => {
      if (updated.type !== current.type) return false;
      current = updated;
      render();
      return true;
    },
    selectNode: selection.selectNode,
    deselectNode: selection.deselectNode,
    stopEvent: (event: Event) => frame.isHandle(event.target),
    ignoreMutation: () => true,
    destroy: () => frame.destroy(),
  };
}

export const youtubeView = (props: NodeViewRendererProps) => framedView(YOUTUBE, props);
export const embedView = (props: NodeViewRendererProps) => framedView(EMBED, props);
