// Page side of the compression browser test: draws a PNG, compresses it, and reads the result back.
import { compressImage, type CompressionPreset } from '../src/api/imageCompression';

export type Kind = 'noise' | 'flat' | 'transparent';

async function runCompression(kind: Kind, width: number, height: number, preset: CompressionPreset) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d')!;
  if (kind === 'noise') {
    const data = ctx.createImageData(width, height);
    for (let i = 0; i < data.data.length; i += 4) {
      data.data[i] = (i * 7919) % 251;
      data.data[i + 1] = (i * 104729) % 241;
      data.data[i + 2] = (i * 1299709) % 239;
      data.data[i + 3] = 255;
    }
    ctx.putImageData(data, 0, 0);
  } else {
    ctx.fillStyle = '#c00';
    ctx.fillRect(0, 0, kind === 'transparent' ? width / 2 : width, height);
  }
  const blob: Blob = await new Promise((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'));
  const file = new File([blob], 'picture.png', { type: 'image/png' });
  const out = await compressImage(file, { preset });
  const bitmap = await createImageBitmap(out);
  const check = document.createElement('canvas');
  check.width = bitmap.width;
  check.height = bitmap.height;
  const cctx = check.getContext('2d')!;
  cctx.drawImage(bitmap, 0, 0);
  const alpha = cctx.getImageData(bitmap.width - 2, 1, 1, 1).data[3];
  return { name: out.name, type: out.type, width: bitmap.width, height: bitmap.height, sameFile: out === file, alpha };
}

(window as unknown as { runCompression: typeof runCompression }).runCompression = runCompression;
