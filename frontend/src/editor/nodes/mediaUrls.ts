// Which addresses the media blocks may load, frame or link, and the embed addresses they build.
// Pure: the service's base URL and the local file URL form come in as a policy.

export interface UrlPolicy {
  /** The service's base URL (its files live under `/api/v1/files/`). */
  serviceBase: string;
  /** The local file URL of an empty id: every local file URL begins with it. */
  localFilePrefix: string;
  /** Development builds also accept http to this machine. */
  development: boolean;
}

const LOOPBACK = new Set(['localhost', '127.0.0.1', '[::1]']);

function parse(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const trimSlash = (text: string) => text.replace(/\/+$/, '');

/** Whether `url` is one of the service's own file addresses. */
function isServiceFile(url: string, policy: UrlPolicy): boolean {
  return url.startsWith(`${trimSlash(policy.serviceBase)}/api/v1/files/`);
}

/**
 * The address itself when it may become an iframe source or a link: https, the local file
 * scheme, the service's own files, and http to this machine in development; otherwise null.
 */
export function allowedUrl(value: unknown, policy: UrlPolicy): string | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  const url = value.trim();
  if (policy.localFilePrefix && url.startsWith(policy.localFilePrefix)) return url;
  if (isServiceFile(url, policy)) return url;
  const parsed = parse(url);
  if (!parsed) return null;
  if (parsed.protocol === 'https:') return url;
  if (parsed.protocol === 'ombry-local:') return url;
  if (parsed.protocol === 'http:' && policy.development && LOOPBACK.has(parsed.hostname)) return url;
  return null;
}

const FILE_ID = /^[0-9a-fA-F-]{36}(?=$|[/?#])/;

/**
 * The service file id of an image source, only for the service's own file addresses: a foreign
 * address that merely contains `/api/v1/files/<id>` has none, nor do data and local file URLs.
 */
export function serviceFileId(src: unknown, policy: UrlPolicy): string | null {
  if (typeof src !== 'string' || !isServiceFile(src, policy)) return null;
  const rest = src.slice(`${trimSlash(policy.serviceBase)}/api/v1/files/`.length);
  return FILE_ID.exec(rest)?.[0] ?? null;
}

// YouTube's web, mobile, privacy-enhanced and short-link hosts (without "www.").
const YOUTUBE_HOSTS = new Set(['youtube.com', 'm.youtube.com', 'youtube-nocookie.com', 'youtu.be']);
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
const ID_PATHS = new Set(['embed', 'shorts', 'live', 'v']);

function youtubeUrl(text: string): URL | null {
  const url = parse(/^https?:\/\//i.test(text) ? text : `https://${text}`);
  if (!url) return null;
  return YOUTUBE_HOSTS.has(url.hostname.toLowerCase().replace(/^www\./, '')) ? url : null;
}

/** The video id of a YouTube address or of a bare 11-character id; null when there is none. */
export function youtubeVideoId(value: unknown): string | null {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '') return null;
  if (VIDEO_ID.test(text)) return text;
  const url = youtubeUrl(text);
  if (!url) return null;
  const segments = url.pathname.split('/').filter(Boolean);
  const candidate =
    url.hostname.toLowerCase().replace(/^www\./, '') === 'youtu.be'
      ? segments[0]
      : (url.searchParams.get('v') ?? (ID_PATHS.has(segments[0] ?? '') ? segments[1] : undefined));
  return candidate && VIDEO_ID.test(candidate) ? candidate : null;
}

/** Seconds of a start time: digits alone, or "1h2m3s" parts in that order; null when none or 0. */
export function startSeconds(value: string | null): number | null {
  if (value === null) return null;
  const text = value.trim();
  if (/^\d+$/.test(text)) return Number(text) > 0 ? Number(text) : null;
  const parts = /^(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?$/i.exec(text);
  if (!parts || (!parts[1] && !parts[2] && !parts[3])) return null;
  const seconds = Number(parts[1] ?? 0) * 3600 + Number(parts[2] ?? 0) * 60 + Number(parts[3] ?? 0);
  return seconds > 0 ? seconds : null;
}

/** The start time of a YouTube address (`start`, else `t`). */
export function youtubeStart(value: unknown): number | null {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '' || VIDEO_ID.test(text)) return null;
  const url = youtubeUrl(text);
  if (!url) return null;
  return startSeconds(url.searchParams.get('start')) ?? startSeconds(url.searchParams.get('t'));
}

/**
 * YouTube's embed address for a link or bare id, or null. `fallbackStart` (the node's stored
 * start) is used when the address carries none.
 */
export function youtubeEmbedUrl(value: unknown, fallbackStart = 0): string | null {
  const id = youtubeVideoId(value);
  if (!id) return null;
  const start = youtubeStart(value) ?? (Number.isInteger(fallbackStart) && fallbackStart > 0 ? fallbackStart : null);
  return `https://www.youtube.com/embed/${id}?modestbranding=1&rel=0${start ? `&start=${String(start)}` : ''}`;
}

const LOOM_SHARE = /loom\.com\/share\/([A-Za-z0-9]+)/;

/** The address a web embed frames: Figma's embed wrapper, Loom's embed page, or the URL itself. */
export function embedAddress(url: string): string {
  if (url.includes('figma.com')) return `https://www.figma.com/embed?embed_host=ombry&url=${encodeURIComponent(url)}`;
  const loom = LOOM_SHARE.exec(url);
  if (loom) return `https://www.loom.com/embed/${loom[1]}`;
  return url;
}

// The embed hosts whose pages need their own scripts and storage to work.
const TRUSTED_FRAME_HOSTS = new Set(['www.youtube.com', 'www.youtube-nocookie.com', 'www.figma.com', 'www.loom.com']);

/** The sandbox of an iframe showing `src`: scripts and same-origin only for the known embed hosts. */
export function frameSandbox(src: string): string {
  const url = parse(src);
  if (url && url.protocol === 'https:' && TRUSTED_FRAME_HOSTS.has(url.hostname)) {
    return 'allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox allow-presentation';
  }
  return '';
}

export const FRAME_ALLOW = 'autoplay; clipboard-write; encrypted-media; fullscreen; picture-in-picture';
