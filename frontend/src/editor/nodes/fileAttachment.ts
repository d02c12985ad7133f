// File attachment block: an uploaded file shown by icon, name and size, linked for download.
import { Node } from '@tiptap/core';
import type { DOMOutputSpec } from '@tiptap/pm/model';
import { appUrlPolicy } from './appUrlPolicy';
import { fileIcon, fileSizeText } from './mediaRules';
import { allowedUrl } from './mediaUrls';

export interface FileAttachmentAttrs {
  fileId: string;
  filename: string;
  contentType: string;
  sizeBytes: number;
  url: string;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    fileAttachment: { insertFileAttachment: (attrs: FileAttachmentAttrs) => ReturnType };
  }
}

const dataAttr = (name: string, read: (value: string) => unknown = (v) => v) => ({
  parseHTML: (el: HTMLElement) => {
    const value = el.getAttribute(`data-${name}`);
    return value === null ? undefined : read(value);
  },
  renderHTML: () => ({}),
});

export const FileAttachment = Node.create({
  name: 'fileAttachment',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return {
      fileId: { default: '', ...dataAttr('file-id') },
      filename: { default: '', ...dataAttr('filename') },
      contentType: { default: 'application/octet-stream', ...dataAttr('content-type') },
      sizeBytes: { default: 0, ...dataAttr('size-bytes', (v) => (Number.isFinite(Number(v)) ? Number(v) : 0)) },
      url: { default: '', ...dataAttr('url') },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-file-attachment]' }];
  },
  renderHTML({ node }): DOMOutputSpec {
    const { fileId, filename, contentType, sizeBytes, url } = node.attrs as FileAttachmentAttrs;
    // Only addresses that may be linked become the link's target.
    const href = allowedUrl(url, appUrlPolicy());
    return [
      'div',
      {
        'data-file-attachment': '',
        class: 'file-attachment',
        'data-file-id': String(fileId),
        'data-filename': String(filename),
        'data-content-type': String(contentType),
        'data-size-bytes': String(sizeBytes),
        'data-url': String(url),
        contenteditable: 'false',
      },
      [
        'a',
        { ...(href ? { href } : {}), target: '_blank', rel: 'noopener noreferrer', class: 'file-attachment-link' },
        ['span', { class: 'file-attachment-icon' }, fileIcon(contentType)],
        [
          'div',
          { class: 'file-attachment-info' },
          ['span', { class: 'file-attachment-name' }, String(filename)],
          ['span', { class: 'file-attachment-size' }, fileSizeText(sizeBytes)],
        ],
        ['span', { class: 'file-attachment-download' }, '↓'],
      ],
    ];
  },
  addCommands() {
    return {
      insertFileAttachment:
        (attrs) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs }),
    };
  },
});
