import { describe, expect, it } from 'vitest';
import { fileIcon, fileSizeText, frameWidth, percentWidth, resizedWidth, widthNumber } from './mediaRules';
import {
  allowedUrl,
  embedAddress,
  frameSandbox,
  serviceFileId,
  startSeconds,
  youtubeEmbedUrl,
  youtubeVideoId,
  type UrlPolicy,
} from './mediaUrls';

const policy: UrlPolicy = {
  serviceBase: 'https://svc.test',
  localFilePrefix: 'ombry-local://localhost/',
  development: false,
};
const dev: UrlPolicy = { ...policy, development: true };
const ID = '3f2b1c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d';

describe('frame widths', () => {
  it.each<[number, number, -1 | 1, number, number | null]>([
    [60, 100, 1, 1000, 70],
    [60, 100, -1, 1000, 50],
    [15, -200, 1, 1000, 10],
    [95, 300, 1, 1000, 100],
    [50, 3, 1, 1000, 50],
    [50, 100, 1, 0, null],
  ])('from %i %% dragged %i px (direction %i, editor %i px) gives %s', (start, dx, dir, root, expected) => {
    expect(resizedWidth(start, dx, dir, root)).toBe(expected);
  });

  it.each<[unknown, number]>([
    ['60%', 60],
    [null, 100],
    ['abc', 100],
    [80, 80],
  ])('reads %j as %i', (width, n) => {
    expect(widthNumber(width)).toBe(n);
  });

  it.each<[unknown, string | null, number]>([
    ['60%', '60%', 60],
    ['100%', '100%', 100],
    ['1000%', null, 100],
    ['5%', '5%', 10],
    ['60px', null, 100],
    ['60%; background:url(x)', null, 100],
    [null, null, 100],
    [80, null, 80],
    [250, null, 100],
  ])('%j may be styled as %j and is drawn at %i %%', (width, styled, drawn) => {
    expect(percentWidth(width)).toBe(styled);
    expect(frameWidth(width)).toBe(drawn);
  });
});

describe('file attachments', () => {
  it.each([
    ['image/png', '🖼️'],
    ['video/mp4', '🎬'],
    ['audio/ogg', '🎵'],
    ['application/pdf', '📄'],
    ['application/zip', '📦'],
    ['application/x-tar', '📦'],
    ['application/octet-stream', '📎'],
    ['', '📎'],
  ])('%s gets %s', (type, icon) => {
    expect(fileIcon(type)).toBe(icon);
  });

  it.each<[unknown, string]>([
    [0, '0 B'],
    [512, '512 B'],
    [1536, '1.5 KB'],
    [2048, '2 KB'],
    [1.5 * 1024 ** 2, '1.5 MB'],
    [3 * 1024 ** 3, '3 GB'],
    [2048 * 1024 ** 3, '2048 GB'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});

describe('YouTube addresses', () => {
  it.each<[string, string | null]>([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s', 'dQw4w9WgXcQ'],
    ['HTTPS://M.YOUTUBE.COM/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?t=5', 'dQw4w9WgXcQ'],
    ['https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/shorts/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/live/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['  dQw4w9WgXcQ  ', 'dQw4w9WgXcQ'],
    ['https://vimeo.com/watch?v=dQw4w9WgXcQ', null],
    ['https://youtube.com.evil.test/watch?v=dQw4w9WgXcQ', null],
    ['https://www.youtube.com/watch?v=short', null],
    ['https://www.youtube.com/channel/dQw4w9WgXcQ', null],
    ['', null],
    ['http://[bad', null],
  ])('%s has the id %s', (text, id) => {
    expect(youtubeVideoId(text)).toBe(id);
  });

  it.each<[string | null, number | null]>([
    ['90', 90],
    ['0', null],
    ['1m30s', 90],
    ['1H2M3S', 3723],
    ['45s', 45],
    ['2h', 7200],
    ['0s', null],
    ['1s30m', null],
    ['abc', null],
    ['', null],
    [null, null],
  ])('start %j is %s seconds', (text, seconds) => {
    expect(startSeconds(text)).toBe(seconds);
  });

  it.each<[string, number, string | null]>([
    [
      'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s',
      0,
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=90',
    ],
    [
      'https://www.youtube.com/watch?v=dQw4w9WgXcQ&start=12&t=99',
      0,
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=12',
    ],
    [
      'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=0',
      0,
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0',
    ],
    ['dQw4w9WgXcQ', 0, 'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0'],
    ['dQw4w9WgXcQ', 30, 'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=30'],
    ['https://example.test/watch?v=dQw4w9WgXcQ', 0, null],
  ])('%s (stored start %i) embeds as %s', (text, start, embed) => {
    expect(youtubeEmbedUrl(text, start)).toBe(embed);
  });
});

describe('web embeds', () => {
  it.each([
    [
      'https://www.figma.com/file/abc/Design',
      `https://www.figma.com/embed?embed_host=ombry&url=${encodeURIComponent('https://www.figma.com/file/abc/Design')}`,
    ],
    ['https://www.loom.com/share/a1B2c3', 'https://www.loom.com/embed/a1B2c3'],
    ['https://loom.com/share/a1B2c3?t=4', 'https://www.loom.com/embed/a1B2c3'],
    ['https://example.test/page', 'https://example.test/page'],
  ])('%s frames %s', (url, address) => {
    expect(embedAddress(url)).toBe(address);
  });

  it.each<[string, UrlPolicy, boolean]>([
    ['https://example.test/page', policy, true],
    ['javascript:alert(1)', policy, false],
    ['JavaScript:alert(1)', policy, false],
    ['data:text/html,<script>alert(1)</script>', policy, false],
    ['http://example.test/page', policy, false],
    ['http://localhost:5173/x', policy, false],
    ['http://localhost:5173/x', dev, true],
    ['http://127.0.0.1:9/x', dev, true],
    ['http://example.test/x', dev, false],
    ['ombry-local://localhost/abc', policy, true],
    [`https://svc.test/api/v1/files/${ID}`, policy, true],
    [`http://svc.local/api/v1/files/${ID}`, { ...policy, serviceBase: 'http://svc.local/' }, true],
    ['', policy, false],
  ])('%s may be framed or linked: %s', (url, p, allowed) => {
    expect(allowedUrl(url, p)).toBe(allowed ? url : null);
  });

  it.each([
    ['https://www.youtube.com/embed/dQw4w9WgXcQ', true],
    ['https://www.figma.com/embed?embed_host=ombry&url=x', true],
    ['https://www.loom.com/embed/a1', true],
    ['https://example.test/page', false],
    ['https://www.youtube.com.evil.test/embed/x', false],
    ['ombry-local://localhost/abc', false],
  ])('%s runs its scripts: %s', (src, scripts) => {
    const sandbox = frameSandbox(src);
    expect(sandbox.includes('allow-scripts')).toBe(scripts);
    expect(sandbox.includes('allow-same-origin')).toBe(scripts);
  });
});

describe('service file ids of image sources', () => {
  it.each<[string, string | null]>([
    [`https://svc.test/api/v1/files/${ID}`, ID],
    [`https://svc.test/api/v1/files/${ID.toUpperCase()}?download=1`, ID.toUpperCase()],
    [`https://other.test/api/v1/files/${ID}`, null],
    [`https://other.test/proxy?u=https://svc.test/api/v1/files/${ID}`, null],
    [`https://svc.test.evil.test/api/v1/files/${ID}`, null],
    [`https://svc.test/api/v1/files/${ID}x`, null],
    [`ombry-local://localhost/${ID}`, null],
    ['data:image/png;base64,AAAA', null],
  ])('%s has the id %s', (src, id) => {
    expect(serviceFileId(src, policy)).toBe(id);
  });
});
