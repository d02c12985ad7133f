import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { ySyncPluginKey } from 'y-prosemirror';
import { documentEditors } from '../testing/documentEditor';
import { rewriteFileUrls } from '../replayedUploads';
import { setupI18n } from '../../i18n';
import { DELETION_DELAY_MS, flushFileDeletions, pendingFileDeletions, setFileDeleter } from './fileDeletions';

const SERVICE = 'http://localhost:8080';
const ID = '3f2b1c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d';
const serviceImage = (id = ID): JSONContent => ({
  type: 'image',
  attrs: { src: `${SERVICE}/api/v1/files/${id}`, alt: 'a.png' },
});
const p = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });

const open = documentEditors();
const blocks = (e: Editor) => e.getJSON().content ?? [];
beforeAll(() => {
  setupI18n();
});

describe('pasted and copied HTML', () => {
  it('a figure with data-width and a caption becomes a 60 % image, and is written back as a figure', () => {
    const e = open(
      '<figure data-width="60%" data-alignment="center"><img src="https://cdn.test/a.png" alt="A"><figcaption>Look</figcaption></figure>',
    );
    expect(blocks(e)[0]).toEqual({
      type: 'image',
      attrs: {
        src: 'https://cdn.test/a.png',
        alt: 'A',
        title: null,
        width: '60%',
        alignment: 'center',
        caption: 'Look',
      },
    });
    expect(e.getHTML()).toBe(
      '<figure data-image-block="" data-width="60%" data-alignment="center"><img src="https://cdn.test/a.png" class="qv-image" alt="A"><figcaption>Look</figcaption></figure>',
    );
    const view = e.view.dom.querySelector('figure.qv-image-block-figure') as HTMLElement;
    expect((view.querySelector('.qv-resizable-media') as HTMLElement).style.width).toBe('60%');
    expect(view.style.textAlign).toBe('center');
    expect(view.querySelector('figcaption')?.textContent).toBe('Look');
  });

  it('a bare img reads its style width and data URLs; a width that is not a percentage is never styled', () => {
    const e = open('<img src="data:image/png;base64,AAAA" style="width: 300px" data-caption="c">');
    expect(blocks(e)[0].attrs).toMatchObject({
      src: 'data:image/png;base64,AAAA',
      width: '300px',
      caption: 'c',
      alignment: 'left',
    });
    expect(e.getHTML()).not.toContain('300px');
    expect((e.view.dom.querySelector('.qv-resizable-media') as HTMLElement).style.width).toBe('100%');
  });

  it('a file attachment reads back its attributes and links only an allowed address', () => {
    const attrs = {
      fileId: 'f-1',
      filename: 'report.pdf',
      contentType: 'application/pdf',
      sizeBytes: 1536,
      url: `${SERVICE}/api/v1/files/${ID}`,
    };
    const e = open([{ type: 'fileAttachment', attrs }]);
    const html = e.getHTML();
    const again = open(html);
    expect(blocks(again)[0]).toEqual({ type: 'fileAttachment', attrs });
    const card = again.view.dom.querySelector('.file-attachment') as HTMLElement;
    expect(card.querySelector('.file-attachment-icon')?.textContent).toBe('📄');
    expect(card.querySelector('.file-attachment-size')?.textContent).toBe('1.5 KB');
    expect(card.querySelector('a')?.getAttribute('href')).toBe(attrs.url);
    const bad = open([{ type: 'fileAttachment', attrs: { ...attrs, url: 'javascript:alert(1)' } }]);
    expect(bad.view.dom.querySelector('a')?.hasAttribute('href')).toBe(false);
  });

  it('a YouTube iframe reads its link, start, width and height; another host is no video', () => {
    const e = open(
      '<div data-youtube-video data-width="80" data-height="300"><iframe src="https://www.youtube.com/embed/dQw4w9WgXcQ?start=90"></iframe></div>',
    );
    expect(blocks(e)[0]).toEqual({
      type: 'youtube',
      attrs: { src: 'https://www.youtube.com/embed/dQw4w9WgXcQ?start=90', start: 0, width: 80, height: 300 },
    });
    const iframe = e.view.dom.querySelector('.qv-youtube-embed iframe') as HTMLIFrameElement;
    expect(iframe.getAttribute('src')).toBe(
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=90',
    );
    expect(iframe.getAttribute('sandbox')).toContain('allow-scripts');
    expect(e.getHTML()).toContain('class="qv-youtube-embed" data-width="80" data-height="300"');
    const other = open([{ type: 'youtube', attrs: { src: 'https://vimeo.com/123' } }]);
    expect(other.view.dom.querySelector('iframe')).toBeNull();
    expect(other.view.dom.querySelector('.qv-youtube-embed .qv-embed-empty')?.textContent).toBe('No video URL');
  });

  it('a javascript: embed is never a live iframe, in the view or in the HTML', () => {
    const e = open('<div data-embed data-width="70%"><iframe src="javascript:alert(1)"></iframe></div>');
    expect(blocks(e)[0].attrs).toMatchObject({ src: 'javascript:alert(1)', width: '70%' });
    expect(e.view.dom.querySelector('iframe')).toBeNull();
    expect(e.view.dom.querySelector('.qv-embed .qv-embed-empty')?.textContent).toBe('This address cannot be embedded');
    expect(e.getHTML()).not.toContain('javascript:');
  });

  it('another page is framed without its scripts', () => {
    const e = open([
      { type: 'genericEmbed', attrs: { src: 'https://example.test/page', title: 'Page', width: '50%' } },
    ]);
    const iframe = e.view.dom.querySelector('.qv-embed iframe') as HTMLIFrameElement;
    expect(iframe.getAttribute('src')).toBe('https://example.test/page');
    expect(iframe.getAttribute('sandbox')).toBe('');
    expect(iframe.title).toBe('Page');
  });
});

describe('selected media', () => {
  // [block, its view's class, the controls only the image has while selected]
  it.each<[JSONContent, string, string | null]>([
    [serviceImage(), 'qv-image-block-figure', '.qv-image-toolbar'],
    [
      { type: 'youtube', attrs: { src: 'https://www.youtube.com/embed/dQw4w9WgXcQ', width: 80 } },
      'qv-youtube-embed',
      null,
    ],
    [{ type: 'genericEmbed', attrs: { src: 'https://example.test/page', width: '50%' } }, 'qv-embed', null],
  ])('%j is marked and shows its handles while selected, and only then', (block, viewClass, tools) => {
    const e = open([p('before'), block]);
    const view = e.view.dom.querySelector(`.${viewClass}`) as HTMLElement;
    const state = () => ({
      selected: view.classList.contains('ProseMirror-selectednode'),
      handles: view.querySelectorAll('.qv-resize-handle').length,
      tools: tools === null ? null : view.querySelector(tools) !== null,
    });
    const shown = (on: boolean) => ({ selected: on, handles: on ? 3 : 0, tools: tools === null ? null : on });
    expect(state()).toEqual(shown(false));
    e.commands.setNodeSelection(8);
    expect(state()).toEqual(shown(true));
    e.commands.setTextSelection(2);
    expect(state()).toEqual(shown(false));
    // A read-only editor marks the selection but offers no handles or tools.
    e.setEditable(false);
    e.commands.setNodeSelection(8);
    expect(state()).toEqual({ ...shown(false), selected: true });
  });
});

describe('commands', () => {
  it.each<[string, boolean]>([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', true],
    ['https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0', true],
    ['https://example.test/watch?v=dQw4w9WgXcQ', false],
  ])('setYoutubeVideo with %s inserts: %s', (src, inserts) => {
    const e = open([p('x')]);
    expect(e.commands.setYoutubeVideo({ src })).toBe(inserts);
    expect(blocks(e).some((b) => b.type === 'youtube' && b.attrs?.src === src)).toBe(inserts);
  });

  it.each<[string, string | null]>([
    ['https://www.loom.com/share/a1B2c3', 'https://www.loom.com/embed/a1B2c3'],
    [
      'https://www.figma.com/file/abc',
      `https://www.figma.com/embed?embed_host=ombry&url=${encodeURIComponent('https://www.figma.com/file/abc')}`,
    ],
    ['javascript:alert(1)', null],
    ['  ', null],
  ])('insertEmbed with %j frames %s', (url, src) => {
    const e = open([p('x')]);
    expect(e.commands.insertEmbed(url)).toBe(src !== null);
    const embed = blocks(e).find((b) => b.type === 'genericEmbed');
    expect(embed?.attrs ?? null).toEqual(src === null ? null : { src, title: url, width: null });
  });

  it('insertFileAttachment and setImage insert at the selection', () => {
    const e = open([p('x')]);
    e.commands.insertFileAttachment({
      fileId: 'f',
      filename: 'a.zip',
      contentType: 'application/zip',
      sizeBytes: 0,
      url: '',
    });
    e.commands.setImage({ src: 'https://cdn.test/a.png', alt: 'a.png' });
    expect(
      blocks(e)
        .map((b) => b.type)
        .filter((t) => t !== 'paragraph'),
    ).toEqual(['fileAttachment', 'image']);
    expect(e.view.dom.querySelector('.file-attachment-size')?.textContent).toBe('0 B');
  });
});

describe('image clean-up', () => {
  const deleted: string[] = [];
  beforeEach(() => {
    vi.useFakeTimers();
    deleted.length = 0;
    setFileDeleter(async (id) => {
      deleted.push(id);
    });
  });
  afterEach(() => {
    flushFileDeletions();
    vi.useRealTimers();
  });
  const imagePos = (e: Editor) => {
    let at = -1;
    e.state.doc.descendants((node, pos) => {
      if (at < 0 && node.type.name === 'image') at = pos;
    });
    return at;
  };
  const removeImage = (e: Editor, meta?: [unknown, unknown]) => {
    const at = imagePos(e);
    const tr = e.state.tr.delete(at, at + 1);
    if (meta) tr.setMeta(meta[0] as string, meta[1]);
    e.view.dispatch(tr);
  };

  it('deletes the file 30 s after a local removal; undo within the delay keeps it', () => {
    const e = open([p('a'), serviceImage()]);
    removeImage(e);
    vi.advanceTimersByTime(DELETION_DELAY_MS - 1);
    expect(deleted).toEqual([]);
    e.commands.undo();
    vi.advanceTimersByTime(DELETION_DELAY_MS);
    expect(deleted).toEqual([]);
    removeImage(e);
    vi.advanceTimersByTime(DELETION_DELAY_MS);
    expect(deleted).toEqual([ID]);
  });

  it('schedules nothing for a collaborator’s removal, a replaced content or a move', () => {
    const e = open([p('a'), serviceImage()]);
    removeImage(e, [ySyncPluginKey as unknown as string, { isChangeOrigin: true }]);
    e.commands.setContent({ type: 'doc', content: [serviceImage(), p('b')] }, false);
    e.commands.setContent({ type: 'doc', content: [p('b')] }, false);
    expect(pendingFileDeletions()).toEqual([]);
    const moved = open([serviceImage(), p('a')]);
    const node = moved.state.doc.child(0);
    moved.view.dispatch(moved.state.tr.delete(0, 1).insert(moved.state.doc.content.size - 1, node));
    expect(pendingFileDeletions()).toEqual([]);
  });

  it('a redo arriving through the shared document counts as local', () => {
    const e = open([p('a'), serviceImage()]);
    removeImage(e, [ySyncPluginKey as unknown as string, { isChangeOrigin: true, isUndoRedoOperation: true }]);
    expect(pendingFileDeletions()).toEqual([ID]);
  });

  it.each([
    ['a foreign address holding the path', `https://cdn.other.test/api/v1/files/${ID}`],
    ['a local file', `ombry-local://localhost/${ID}`],
    ['a data URL', 'data:image/png;base64,AAAA'],
  ])('never deletes %s', (_name, src) => {
    const e = open([p('a'), { type: 'image', attrs: { src } }]);
    removeImage(e);
    vi.advanceTimersByTime(DELETION_DELAY_MS);
    expect(deleted).toEqual([]);
  });

  it('flush sends what is pending at once, when the editor goes away', () => {
    const e = open([p('a'), serviceImage()]);
    removeImage(e);
    (e.storage.imageCleanup as { flush: () => void }).flush();
    expect(deleted).toEqual([ID]);
    vi.advanceTimersByTime(DELETION_DELAY_MS);
    expect(deleted).toEqual([ID]);
  });
});

describe('uploads replayed after an offline session', () => {
  const LOCAL = 'ombry-local://localhost/0a000000-0000-4000-8000-000000000006';
  const REMOTE = `${SERVICE}/api/v1/files/${ID}`;
  it.each<[string, JSONContent, Record<string, unknown>]>([
    ['image', { type: 'image', attrs: { src: LOCAL } }, { src: REMOTE }],
    [
      'fileAttachment',
      {
        type: 'fileAttachment',
        attrs: { fileId: '0a000000-0000-4000-8000-000000000006', url: LOCAL, filename: 'a.pdf' },
      },
      { url: REMOTE, fileId: ID },
    ],
    ['genericEmbed', { type: 'genericEmbed', attrs: { src: LOCAL } }, { src: REMOTE }],
    ['youtube', { type: 'youtube', attrs: { src: LOCAL } }, { src: REMOTE }],
  ])('%s gets the service URL and id in place of the local ones', (_type, node, expected) => {
    const e = open([node]);
    expect(rewriteFileUrls(e, { [LOCAL]: REMOTE }, { '0a000000-0000-4000-8000-000000000006': ID })).toBe(1);
    expect(blocks(e)[0].attrs).toMatchObject(expected);
    expect(JSON.stringify(e.getJSON())).not.toContain('0a000000-0000-4000-8000-000000000006');
  });
});
