import { beforeEach, describe, expect, it, vi } from 'vitest';
import { compressImage, jpegFileName, scaledSize, type ImageCodec } from './imageCompression';

describe('geometry and names', () => {
  it.each([
    [3000, 1000, 1600, 1600, 533],
    [1000, 3000, 1600, 533, 1600],
    [2000, 2000, 1200, 1200, 1200],
    [800, 600, 1600, 800, 600],
    [1601, 1600, 1600, 1600, 1599],
  ])('%ix%i at most %i -> %ix%i', (w, h, max, ew, eh) => {
    expect(scaledSize(w, h, max)).toEqual({ width: ew, height: eh });
  });

  it.each([
    ['photo.png', 'photo.jpg'],
    ['archive.tar.webp', 'archive.tar.jpg'],
    ['scan', 'scan.jpg'],
  ])('%s -> %s', (name, expected) => expect(jpegFileName(name)).toBe(expected));
});

function fakeCodec(opts: {
  width: number;
  height: number;
  transparent?: boolean;
  encodedSize: number;
  fail?: boolean;
}) {
  const rendered: Array<{ width: number; height: number }> = [];
  const encoded: Array<{ type: string; quality?: number }> = [];
  const codec: ImageCodec = {
    async decode() {
      if (opts.fail) throw new Error('decode');
      return { width: opts.width, height: opts.height, source: {} as CanvasImageSource };
    },
    render(_source, width, height) {
      rendered.push({ width, height });
      return {
        hasTransparency: () => opts.transparent ?? false,
        encode: async (type, quality) => {
          encoded.push({ type, quality });
          return new Blob([new Uint8Array(opts.encodedSize)], { type });
        },
      };
    },
  };
  return { codec, rendered, encoded };
}

const overlay = { setProgress: vi.fn(), remove: vi.fn() };
const png = (size: number) => new File([new Uint8Array(size)], 'shot.png', { type: 'image/png' });

describe('compressImage', () => {
  beforeEach(() => {
    overlay.setProgress.mockClear();
    overlay.remove.mockClear();
  });

  it('draws a 3000x1000 PNG at 1600x533 and keeps the PNG when the JPEG is not smaller', async () => {
    const { codec, rendered, encoded } = fakeCodec({ width: 3000, height: 1000, encodedSize: 500 });
    const file = png(500);
    const out = await compressImage(file, { preset: 'medium', codec, overlay: () => overlay });
    expect(rendered).toEqual([{ width: 1600, height: 533 }]);
    expect(encoded).toEqual([{ type: 'image/jpeg', quality: 0.75 }]);
    expect(out).toBe(file);
    expect(overlay.setProgress.mock.calls.map((c) => c[0])).toEqual([10, 40, 75, 100]);
    expect(overlay.remove).toHaveBeenCalledTimes(1);
  });

  it('uploads the smaller JPEG under a .jpg name', async () => {
    const { codec } = fakeCodec({ width: 1000, height: 800, encodedSize: 100 });
    const out = await compressImage(png(500), { preset: 'high', codec, overlay: () => overlay });
    expect(out.name).toBe('shot.jpg');
    expect(out.type).toBe('image/jpeg');
    expect(out.size).toBe(100);
  });

  it('keeps transparent images in their own format instead of a JPEG with black areas', async () => {
    const { codec, encoded } = fakeCodec({ width: 3000, height: 1000, transparent: true, encodedSize: 100 });
    const out = await compressImage(png(500), { preset: 'low', codec, overlay: () => overlay });
    expect(encoded).toEqual([{ type: 'image/png', quality: undefined }]);
    expect(out.name).toBe('shot.png');
    expect(out.type).toBe('image/png');
  });

  it.each([
    ['no preset', null, 'image/png'],
    ['a GIF', 'medium' as const, 'image/gif'],
    ['a document', 'medium' as const, 'application/pdf'],
  ])('leaves the file alone with %s', async (_name, preset, type) => {
    const { codec, rendered } = fakeCodec({ width: 3000, height: 1000, encodedSize: 1 });
    const file = new File(['x'], 'f', { type });
    await expect(compressImage(file, { preset, codec, overlay: () => overlay })).resolves.toBe(file);
    expect(rendered).toHaveLength(0);
  });

  it('reports an image that cannot be decoded and removes the overlay', async () => {
    const { codec } = fakeCodec({ width: 1, height: 1, encodedSize: 1, fail: true });
    await expect(compressImage(png(10), { preset: 'medium', codec, overlay: () => overlay })).rejects.toThrow(
      'Failed to load image',
    );
    expect(overlay.remove).toHaveBeenCalledTimes(1);
  });
});
