// Optional image compression before upload, by the preset the user chose in Settings.
// The rules (which files, what size, which result is kept) are pure; the browser codec is
// swappable so the rules can be checked without a canvas.
import { showCompressionOverlay, type ProgressOverlay } from './compressionOverlay';

export const IMAGE_COMPRESSION_KEY = 'qv_image_compression';

export type CompressionPreset = 'high' | 'medium' | 'low';

export const COMPRESSION_PRESETS: Record<CompressionPreset, { quality: number; maxSide: number }> = {
  high: { quality: 0.9, maxSide: 2400 },
  medium: { quality: 0.75, maxSide: 1600 },
  low: { quality: 0.55, maxSide: 1200 },
};

const COMPRESSIBLE_TYPES = new Set(['image/jpeg', 'image/jpg', 'image/png', 'image/webp']);
/** Formats that can hold transparency; JPEG cannot, so such images keep their own format. */
const ALPHA_TYPES = new Set(['image/png', 'image/webp']);

export function getCompressionPreset(): CompressionPreset | null {
  const value = localStorage.getItem(IMAGE_COMPRESSION_KEY);
  return value === 'high' || value === 'medium' || value === 'low' ? value : null;
}

export function isCompressible(type: string): boolean {
  return COMPRESSIBLE_TYPES.has(type);
}

/** Scales so the longer side equals the limit (width wins a tie); smaller images keep their size. */
export function scaledSize(width: number, height: number, maxSide: number): { width: number; height: number } {
  if (width <= maxSide && height <= maxSide) return { width, height };
  if (width >= height) return { width: maxSide, height: Math.round((height * maxSide) / width) };
  return { width: Math.round((width * maxSide) / height), height: maxSide };
}

/** The name with its last extension replaced by ".jpg", or ".jpg" appended when it has none. */
export function jpegFileName(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)}.jpg` : `${name}.jpg`;
}

export interface RenderedImage {
  /** True when some pixel is not fully opaque. */
  hasTransparency(): boolean;
  encode(type: string, quality?: number): Promise<Blob | null>;
}

export interface ImageCodec {
  decode(file: Blob): Promise<{ width: number; height: number; source: CanvasImageSource }>;
  render(source: CanvasImageSource, width: number, height: number): RenderedImage;
}

export interface CompressOptions {
  preset?: CompressionPreset | null;
  codec?: ImageCodec;
  overlay?: () => ProgressOverlay;
}

export async function compressImage(file: File, options: CompressOptions = {}): Promise<File> {
  const preset = options.preset === undefined ? getCompressionPreset() : options.preset;
  if (!preset || !isCompressible(file.type)) return file;
  const { quality, maxSide } = COMPRESSION_PRESETS[preset];
  const codec = options.codec ?? browserCodec;
  const overlay = (options.overlay ?? showCompressionOverlay)();
  try {
    overlay.setProgress(10);
    let decoded;
    try {
      decoded = await codec.decode(file);
    } catch {
      throw new Error('Failed to load image');
    }
    overlay.setProgress(40);
    const size = scaledSize(decoded.width, decoded.height, maxSide);
    const rendered = codec.render(decoded.source, size.width, size.height);
    overlay.setProgress(75);
    // A JPEG would paint transparent areas black: keep such images in their own format.
    const keepFormat = ALPHA_TYPES.has(file.type) && rendered.hasTransparency();
    const type = keepFormat ? file.type : 'image/jpeg';
    const blob = await rendered.encode(type, keepFormat ? undefined : quality);
    if (!blob) throw new Error('Canvas.toBlob returned null');
    overlay.setProgress(100);
    if (blob.size >= file.size || (blob.type && blob.type !== type)) return file;
    return new File([blob], keepFormat ? file.name : jpegFileName(file.name), { type });
  } finally {
    overlay.remove();
  }
}

const browserCodec: ImageCodec = {
  async decode(file) {
    if (typeof createImageBitmap === 'function') {
      const bitmap = await createImageBitmap(file);
      return { width: bitmap.width, height: bitmap.height, source: bitmap };
    }
    const url = URL.createObjectURL(file);
    try {
      const image = new Image();
      await new Promise<void>((resolve, reject) => {
        image.onload = () => resolve();
        image.onerror = () => reject(new Error('Failed to load image'));
        image.src = url;
      });
      return { width: image.naturalWidth, height: image.naturalHeight, source: image };
    } finally {
      URL.revokeObjectURL(url);
    }
  },
  render(source, width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Canvas 2D context unavailable');
    context.drawImage(source, 0, 0, width, height);
    return {
      hasTransparency() {
        const pixels = context.getImageData(0, 0, width, height).data;
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] < 255) return true;
        return false;
      },
      encode(type, q) {
        return new Promise((resolve) => canvas.toBlob(resolve, type, q));
      },
    };
  },
};
