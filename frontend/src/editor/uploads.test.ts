import { describe, expect, it, vi } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import type { FileRecord } from '../api';
import { documentExtensions } from './extensions';
import { insertUploadsInOrder, nodeForUpload, uploadInto } from './uploads';

const record = (name: string): FileRecord => ({
  id: `id-${name}`,
  filename: name,
  content_type: 'x',
  size_bytes: 1,
  url: `u/${name}`,
  created_at: '',
});

describe('uploads', () => {
  it('inserts in drop order whatever order the uploads finish in, skipping failures', async () => {
    const release: Record<string, (ok: boolean) => void> = {};
    const inserted: string[] = [];
    const errors: unknown[] = [];
    const files = ['a', 'b', 'c', 'd'];
    const done = insertUploadsInOrder(
      files,
      (f) =>
        new Promise<FileRecord>(
          (resolve, reject) => (release[f] = (ok) => (ok ? resolve(record(f)) : reject(new Error(`fail ${f}`)))),
        ),
      (f) => inserted.push(f),
      (e) => errors.push(e),
    );
    release.d(true);
    release.c(false);
    release.b(true);
    await Promise.resolve();
    expect(inserted).toEqual([]);
    release.a(true);
    await done;
    expect(inserted).toEqual(['a', 'b', 'd']);
    expect(errors.map(String)).toEqual(['Error: fail c']);
  });

  it('makes images into image nodes and other files into attachments', () => {
    expect(nodeForUpload({ type: 'image/png' }, record('p.png'))).toEqual({
      type: 'image',
      attrs: { src: 'u/p.png', alt: 'p.png' },
    });
    expect(nodeForUpload({ type: 'application/pdf' }, record('r.pdf'))).toEqual({
      type: 'fileAttachment',
      attrs: { fileId: 'id-r.pdf', filename: 'r.pdf', contentType: 'x', sizeBytes: 1, url: 'u/r.pdf' },
    });
  });
});

describe('dropped files in the document', () => {
  const p = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
  const ol = (...items: string[]): JSONContent => ({
    type: 'orderedList',
    attrs: { start: 1 },
    content: items.map((t) => ({ type: 'listItem', content: [p(t)] })),
  });
  const file = (name: string, type = 'image/png') => new File(['x'], name, { type });

  function open(content: JSONContent[]): Editor {
    return new Editor({
      element: document.createElement('div'),
      extensions: documentExtensions(),
      content: { type: 'doc', content },
    });
  }
  /** The position between the second and third items of the first list. */
  const betweenSecondAndThird = (e: Editor) => {
    const list = e.state.doc.child(e.state.doc.childCount - 1);
    return e.state.doc.content.size - list.nodeSize + 1 + list.child(0).nodeSize + list.child(1).nodeSize;
  };
  const uploads = (answers: Record<string, (ok: boolean) => void>) => ({
    upload: (f: File) =>
      new Promise<FileRecord>(
        (resolve, reject) => (answers[f.name] = (ok) => (ok ? resolve(record(f.name)) : reject(new Error(f.name)))),
      ),
  });

  it('split a list at the drop, keep the numbering and the drop order, and follow edits made meanwhile', async () => {
    const e = open([ol('1', '2', '3', '4', '5')]);
    const answers: Record<string, (ok: boolean) => void> = {};
    const done = uploadInto(
      e,
      [file('a.png'), file('b.pdf', 'application/pdf')],
      betweenSecondAndThird(e),
      uploads(answers),
    );
    // A change above the drop point while the uploads run.
    e.commands.insertContentAt(0, p('typed meanwhile'));
    answers['b.pdf'](true);
    answers['a.png'](true);
    await done;
    const json = e.getJSON();
    expect(json.content?.map((n) => n.type)).toEqual([
      'paragraph',
      'orderedList',
      'image',
      'fileAttachment',
      'orderedList',
    ]);
    expect(json.content?.[1].content).toHaveLength(2);
    expect(json.content?.[4].content).toHaveLength(3);
    expect(json.content?.[4].attrs?.start).toBe(3);
    e.destroy();
  });

  it('a failed upload leaves the list whole', async () => {
    const e = open([ol('1', '2', '3', '4', '5')]);
    const before = e.getJSON();
    const answers: Record<string, (ok: boolean) => void> = {};
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const done = uploadInto(e, [file('a.png')], betweenSecondAndThird(e), uploads(answers));
    answers['a.png'](false);
    await done;
    expect(e.getJSON()).toEqual(before);
    expect(errors).toHaveBeenCalledWith('File upload failed:', expect.any(Error));
    errors.mockRestore();
    e.destroy();
  });

  it.each([
    ['before the first item goes before the list', 0, ['image', 'orderedList']],
    ['after the last item goes after the list', 5, ['orderedList', 'image']],
  ])('a drop %s', async (_name, index, types) => {
    const e = open([ol('1', '2', '3', '4', '5')]);
    const list = e.state.doc.child(0);
    let pos = 1;
    for (let i = 0; i < index; i++) pos += list.child(i).nodeSize;
    const answers: Record<string, (ok: boolean) => void> = {};
    const done = uploadInto(e, [file('a.png')], pos, uploads(answers));
    answers['a.png'](true);
    await done;
    expect(e.getJSON().content?.map((n) => n.type)).toEqual(types);
    e.destroy();
  });

  it('a file dropped into an editor rebuilt during its upload goes to the cursor of the new one', async () => {
    const old = open([p('old')]);
    let current = old;
    const answers: Record<string, (ok: boolean) => void> = {};
    const done = uploadInto(() => current, [file('a.png')], old.state.doc.content.size, uploads(answers));
    const rebuilt = open([p('rebuilt')]);
    old.destroy();
    current = rebuilt;
    answers['a.png'](true);
    await done;
    expect(rebuilt.getJSON().content?.map((n) => n.type)).toContain('image');
    rebuilt.destroy();
  });
});
