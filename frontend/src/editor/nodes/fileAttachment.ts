// File attachment block: an uploaded file shown by name and size.
import { Node, mergeAttributes } from '@tiptap/core';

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

export const FileAttachment = Node.create({
  name: 'fileAttachment',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      fileId: { default: '' },
      filename: { default: '' },
      contentType: { default: 'application/octet-stream' },
      sizeBytes: { default: 0 },
      url: { default: '' },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="file-attachment"]' }];
  },
  renderHTML({ HTMLAttributes, node }) {
    return ['div', mergeAttributes({ 'data-type': 'file-attachment', 'data-url': node.attrs.url }), String(HTMLAttributes.filename ?? '')];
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
