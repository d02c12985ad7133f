// Client of the workspace service's REST API: bearer tokens with refresh, one method per endpoint.
// Runs on the web view's script thread; every call reads the tokens afresh from local storage.
import { API_URL } from '../config';
import { ApiError, ServiceUnusableError } from './errors';
import { compressImage } from './imageCompression';
import { notifySignInRequired } from './session';
import { clearTokens, getRefreshToken, getToken, isTokenExpired, saveTokens } from './tokens';
import type {
  AdminAILimits,
  AdminAIUsage,
  AdminStats,
  AIChatRequest,
  AIConsent,
  AIUsage,
  AppNotification,
  AuthResponse,
  Comment,
  CreateCommentParams,
  CreatePageParams,
  Database,
  DefaultPageTemplate,
  DeleteAccountParams,
  Favorite,
  FileRecord,
  Invitation,
  JsonObject,
  ListRowsOptions,
  Member,
  OAuthConfig,
  Page,
  PageVersion,
  PromoCode,
  Property,
  PropertyParams,
  Row,
  SearchHit,
  Share,
  ShareLink,
  Storage,
  TestEmailReply,
  UpdatePageParams,
  User,
  UserPreferences,
  View,
  ViewParams,
  Workspace,
  WorkspaceRole,
} from './types';

export interface RequestOptions {
  method?: string;
  /** Sent as JSON text when given. */
  body?: unknown;
  headers?: Record<string, string>;
}

/** Rewrites what a request names into what the service knows (records and files made offline). */
export interface RequestMapper {
  /** Throws a PendingRecordError when the path or its query names a record still queued. */
  mapPath(path: string): string;
  /** The same for a JSON body, at every depth (keys included). */
  mapBody(body: unknown): unknown;
}

/** What a failed reply becomes when its body carries no `error` text. */
interface FailureTexts {
  /** Non-2xx with a JSON body without `error`; default "HTTP <status>". */
  status?: string;
  /** Non-2xx with a body that is not JSON; default the parser's message. */
  unparsable?: string;
}

/** One request of any kind; every method ends in `send`. */
export type ServiceRequest = {
  path: string;
  method?: string;
  headers?: Record<string, string>;
  /** Whether an expired access token is refreshed first (not for the sign-in calls). */
  refresh?: boolean;
  failure?: FailureTexts;
} & (
  | { kind: 'json'; body?: unknown }
  | { kind: 'upload'; form: FormData }
  /** The reply's Response itself, for files (export). */
  | { kind: 'download' }
);

/** What a refresh attempt came to; only 'refused' ends the sign-in. */
export type RefreshOutcome = 'refreshed' | 'refused' | 'unreachable' | 'no-token';

/** Refresh replies that refuse the refresh token; anything else leaves the sign-in standing. */
const REFUSALS = new Set([400, 401, 403]);
const REFRESH_TIMEOUT_MS = 15_000;

const enc = encodeURIComponent;

/** Query string of a row listing: only the parts that are set. */
export function rowsQuery(options: ListRowsOptions = {}): string {
  const params = new URLSearchParams();
  if (options.filters && options.filters.length > 0) params.set('filters', JSON.stringify(options.filters));
  if (options.sorts && options.sorts.length > 0) params.set('sorts', JSON.stringify(options.sorts));
  if (options.filterOp === 'or') params.set('filter_op', 'or');
  const text = params.toString();
  return text ? `?${text}` : '';
}

/** File name of a Content-Disposition header, quoted or not. */
export function dispositionFileName(header: string | null): string | null {
  if (!header) return null;
  const match = /filename\s*=\s*(?:"([^"]*)"|([^;]+))/i.exec(header);
  const name = (match?.[1] ?? match?.[2] ?? '').trim();
  return name || null;
}

function errorText(body: unknown): string | null {
  if (typeof body === 'object' && body !== null && 'error' in body) {
    const error = (body as { error: unknown }).error;
    if (typeof error === 'string' && error) return error;
  }
  return null;
}

type Parsed = { kind: 'empty' } | { kind: 'json'; value: unknown } | { kind: 'unparsable'; message: string };

async function readBody(response: Response): Promise<Parsed> {
  const text = await response.text();
  if (text.trim() === '') return { kind: 'empty' };
  try {
    return { kind: 'json', value: JSON.parse(text) };
  } catch (error) {
    return { kind: 'unparsable', message: error instanceof Error ? error.message : String(error) };
  }
}

// Callers that find the token expired at the same moment share one refresh: the service rotates
// refresh tokens, so a second request with the same token would be refused and sign the user out.
let refreshInFlight: Promise<RefreshOutcome> | null = null;

export interface ServerApiClientOptions {
  mapper?: RequestMapper;
}

export class ServerApiClient {
  private readonly mapper: RequestMapper | undefined;

  constructor(
    readonly baseUrl: string = API_URL,
    options: ServerApiClientOptions = {},
  ) {
    this.mapper = options.mapper;
  }

  /** Absolute URL of a file path the service answered with. */
  protected absoluteUrl(url: string): string {
    return url.startsWith('http') ? url : `${this.baseUrl}${url}`;
  }

  request<T>(path: string, options: RequestOptions = {}): Promise<T> {
    return this.send<T>({ kind: 'json', path, ...options });
  }

  /**
   * The one road to the service: ids mapped, the token refreshed when it is due, the bearer token
   * attached, and the reply classified. Only an empty 2xx body (or 204) is a success without a
   * value; a body that is not JSON did not come from our service.
   */
  async send<T>(req: ServiceRequest): Promise<T> {
    const path = this.mapper ? this.mapper.mapPath(req.path) : req.path;
    const body =
      req.kind === 'json' && req.body !== undefined && this.mapper
        ? this.mapper.mapBody(req.body)
        : req.kind === 'json'
          ? req.body
          : undefined;
    let refresh: RefreshOutcome | null = null;
    if ((req.refresh ?? true) && isTokenExpired() && getRefreshToken()) refresh = await this.refreshSession();
    const headers: Record<string, string> =
      req.kind === 'json' ? { 'Content-Type': 'application/json', ...req.headers } : { ...req.headers };
    const token = getToken();
    if (token) headers.Authorization = `Bearer ${token}`;
    const response = await fetch(`${this.baseUrl}${path}`, {
      method: req.method ?? (req.kind === 'upload' ? 'POST' : 'GET'),
      headers,
      body: req.kind === 'upload' ? req.form : body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) await this.fail(response, req.failure, refresh === 'unreachable');
    if (req.kind === 'download') return response as T;
    if (response.status === 204) return undefined as T;
    const parsed = await readBody(response);
    if (parsed.kind === 'unparsable') throw new ServiceUnusableError(response.status, parsed.message);
    return (parsed.kind === 'json' ? parsed.value : undefined) as T;
  }

  private async fail(response: Response, texts: FailureTexts = {}, refreshUnreachable: boolean): Promise<never> {
    const parsed = await readBody(response).catch((error: unknown): Parsed => ({
      kind: 'unparsable',
      message: String(error),
    }));
    if (parsed.kind === 'unparsable')
      throw new ServiceUnusableError(response.status, texts.unparsable ?? parsed.message);
    const message = (parsed.kind === 'json' && errorText(parsed.value)) || texts.status || `HTTP ${response.status}`;
    // The token ran out and the refresh could not reach the service: no verdict on the session.
    if (response.status === 401 && refreshUnreachable) throw new ServiceUnusableError(401, message);
    throw new ApiError(response.status, message);
  }

  async tryRefresh(): Promise<boolean> {
    return (await this.refreshSession()) === 'refreshed';
  }

  /**
   * Refreshes the access token, sharing one request among concurrent callers. The tokens are
   * cleared (and sign-in required) only when the service refuses the refresh token we sent.
   */
  refreshSession(): Promise<RefreshOutcome> {
    if (!refreshInFlight) {
      refreshInFlight = this.sendRefresh().finally(() => {
        refreshInFlight = null;
      });
    }
    return refreshInFlight;
  }

  private async sendRefresh(): Promise<RefreshOutcome> {
    const refreshToken = getRefreshToken();
    if (!refreshToken) return 'no-token';
    // A sign-out or another sign-in while the request was under way stands: its tokens win.
    const superseded = (): RefreshOutcome | null =>
      getRefreshToken() === refreshToken ? null : getRefreshToken() ? 'refreshed' : 'no-token';
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), REFRESH_TIMEOUT_MS);
    let response: Response;
    let parsed: Parsed;
    try {
      response = await fetch(`${this.baseUrl}/api/v1/auth/refresh`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ refresh_token: refreshToken }),
        signal: abort.signal,
      });
      parsed = await readBody(response);
    } catch {
      return superseded() ?? 'unreachable';
    } finally {
      clearTimeout(timer);
    }
    const other = superseded();
    if (other) return other;
    if (!response.ok) {
      // 408, 429, 5xx, a proxy's page: the service did not judge the token.
      if (!REFUSALS.has(response.status) || parsed.kind === 'unparsable') return 'unreachable';
      clearTokens();
      notifySignInRequired();
      return 'refused';
    }
    if (parsed.kind !== 'json' || typeof parsed.value !== 'object' || parsed.value === null) return 'unreachable';
    saveTokens(parsed.value as AuthResponse);
    return 'refreshed';
  }

  // --- Authentication ---

  private async signIn(path: string, body: JsonObject): Promise<AuthResponse> {
    const reply = await this.send<AuthResponse>({ kind: 'json', path, method: 'POST', body, refresh: false });
    saveTokens(reply);
    return reply;
  }

  register(
    email: string,
    password: string,
    name: string,
    acceptTerms: boolean,
    promoCode?: string,
  ): Promise<AuthResponse> {
    const body: JsonObject = { email, password, name, accept_terms: acceptTerms };
    if (promoCode) body.promo_code = promoCode;
    return this.signIn('/api/v1/auth/register', body);
  }

  login(email: string, password: string): Promise<AuthResponse> {
    return this.signIn('/api/v1/auth/login', { email, password });
  }

  oauthConfig(): Promise<OAuthConfig> {
    return this.request('/api/v1/auth/oauth/config');
  }

  oauthGoogle(code: string, redirectUri: string, promoCode?: string): Promise<AuthResponse> {
    const body: JsonObject = { code, redirect_uri: redirectUri };
    if (promoCode) body.promo_code = promoCode;
    return this.signIn('/api/v1/auth/oauth/google', body);
  }

  oauthGitHub(code: string, promoCode?: string): Promise<AuthResponse> {
    const body: JsonObject = { code };
    if (promoCode) body.promo_code = promoCode;
    return this.signIn('/api/v1/auth/oauth/github', body);
  }

  async logout(): Promise<void> {
    const refreshToken = getRefreshToken();
    clearTokens();
    if (!refreshToken) return;
    try {
      await this.request('/api/v1/auth/logout', { method: 'POST', body: { refresh_token: refreshToken } });
    } catch {
      // The local sign-out already happened; the service forgets the token on its own.
    }
  }

  forgotPassword(email: string): Promise<void> {
    return this.request('/api/v1/auth/forgot-password', { method: 'POST', body: { email } });
  }

  resetPassword(token: string, newPassword: string): Promise<void> {
    return this.request('/api/v1/auth/reset-password', { method: 'POST', body: { token, new_password: newPassword } });
  }

  // --- Account ---

  me(): Promise<User> {
    return this.request('/api/v1/me');
  }

  updateProfile(name: string): Promise<User> {
    return this.request('/api/v1/me', { method: 'PATCH', body: { name } });
  }

  changePassword(current: string, next: string): Promise<void> {
    return this.request('/api/v1/me/password', {
      method: 'PATCH',
      body: { current_password: current, new_password: next },
    });
  }

  async exportMyData(): Promise<void> {
    const response = await this.send<Response>({
      kind: 'download',
      path: '/api/v1/me/export',
      failure: { status: 'export failed', unparsable: 'export failed' },
    });
    const blob = await response.blob();
    const name =
      dispositionFileName(response.headers.get('Content-Disposition')) ??
      `ombry-data-export-${new Date().toISOString().slice(0, 10)}.json`;
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  async deleteAccount(params: DeleteAccountParams = {}): Promise<void> {
    await this.request('/api/v1/me', {
      method: 'DELETE',
      body: { password: params.password ?? '', confirm: params.confirm ?? '' },
    });
    clearTokens();
  }

  getUserPreferences(): Promise<UserPreferences> {
    return this.request('/api/v1/me/preferences');
  }

  updateUserPreferences(prefs: UserPreferences): Promise<UserPreferences> {
    return this.request('/api/v1/me/preferences', { method: 'PATCH', body: prefs });
  }

  listMyPendingInvitations(): Promise<Invitation[]> {
    return this.request('/api/v1/me/invitations');
  }

  async getStorage(): Promise<Storage> {
    const storage = await this.request<Storage>('/api/v1/me/storage');
    if (storage?.files) storage.files = storage.files.map((file) => ({ ...file, url: this.absoluteUrl(file.url) }));
    return storage;
  }

  // --- Workspaces ---

  listWorkspaces(): Promise<Workspace[]> {
    return this.request('/api/v1/workspaces');
  }

  createWorkspace(name: string): Promise<Workspace> {
    return this.request('/api/v1/workspaces', { method: 'POST', body: { name } });
  }

  getWorkspace(id: string): Promise<Workspace> {
    return this.request(`/api/v1/workspaces/${enc(id)}`);
  }

  renameWorkspace(id: string, name: string): Promise<Workspace> {
    return this.request(`/api/v1/workspaces/${enc(id)}`, { method: 'PATCH', body: { name } });
  }

  // --- Pages ---

  listPages(workspaceId: string): Promise<Page[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/pages`);
  }

  createPage(workspaceId: string, params: CreatePageParams): Promise<Page> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/pages`, { method: 'POST', body: params });
  }

  getPage(id: string): Promise<Page> {
    return this.request(`/api/v1/pages/${enc(id)}`);
  }

  updatePage(id: string, params: UpdatePageParams): Promise<Page> {
    return this.request(`/api/v1/pages/${enc(id)}`, { method: 'PATCH', body: params });
  }

  deletePage(id: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(id)}`, { method: 'DELETE' });
  }

  listTrash(workspaceId: string): Promise<Page[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/trash`);
  }

  restorePage(id: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(id)}/restore`, { method: 'POST' });
  }

  permanentlyDeletePage(id: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(id)}/purge`, { method: 'DELETE' });
  }

  duplicatePage(id: string): Promise<Page> {
    return this.request(`/api/v1/pages/${enc(id)}/duplicate`, { method: 'POST' });
  }

  searchPages(workspaceId: string, query: string): Promise<SearchHit[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/search?q=${enc(query)}`);
  }

  lockPage(id: string): Promise<Page> {
    return this.request(`/api/v1/pages/${enc(id)}/lock`, { method: 'POST' });
  }

  unlockPage(id: string): Promise<Page> {
    return this.request(`/api/v1/pages/${enc(id)}/unlock`, { method: 'POST' });
  }

  // --- Members and invitations ---

  listWorkspaceMembers(workspaceId: string): Promise<Member[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/members`);
  }

  updateMemberRole(workspaceId: string, userId: string, role: WorkspaceRole): Promise<void> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/members/${enc(userId)}`, {
      method: 'PATCH',
      body: { role },
    });
  }

  removeMember(workspaceId: string, userId: string): Promise<void> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/members/${enc(userId)}`, { method: 'DELETE' });
  }

  listInvitations(workspaceId: string): Promise<Invitation[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/invitations`);
  }

  createInvitation(workspaceId: string, params: { email: string; role: WorkspaceRole }): Promise<void> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/invitations`, { method: 'POST', body: params });
  }

  revokeInvitation(workspaceId: string, id: string): Promise<void> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/invitations/${enc(id)}`, { method: 'DELETE' });
  }

  /** Open to visitors who are not signed in: the token is sent only when there is one. */
  getInvitation(token: string): Promise<Invitation> {
    return this.send({
      kind: 'json',
      path: `/api/v1/invitations/${enc(token)}`,
      failure: { status: 'Invitation not found', unparsable: 'not found' },
    });
  }

  acceptInvitation(token: string): Promise<void> {
    return this.request(`/api/v1/invitations/${enc(token)}/accept`, { method: 'POST' });
  }

  // --- Versions ---

  listPageVersions(pageId: string): Promise<PageVersion[]> {
    return this.request(`/api/v1/pages/${enc(pageId)}/versions`);
  }

  getPageVersion(pageId: string, versionId: string): Promise<PageVersion> {
    return this.request(`/api/v1/pages/${enc(pageId)}/versions/${enc(versionId)}`);
  }

  restorePageVersion(pageId: string, versionId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/versions/${enc(versionId)}/restore`, { method: 'POST' });
  }

  // --- Sharing ---

  listPageShares(pageId: string): Promise<Share[]> {
    return this.request(`/api/v1/pages/${enc(pageId)}/shares`);
  }

  createPageShare(pageId: string, params: { email: string; permission: 'view' | 'edit' }): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/shares`, { method: 'POST', body: params });
  }

  updatePageShare(pageId: string, shareId: string, permission: 'view' | 'edit'): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/shares/${enc(shareId)}`, {
      method: 'PATCH',
      body: { permission },
    });
  }

  deletePageShare(pageId: string, shareId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/shares/${enc(shareId)}`, { method: 'DELETE' });
  }

  createShareLink(pageId: string, permission: 'view' | 'edit'): Promise<ShareLink> {
    return this.request(`/api/v1/pages/${enc(pageId)}/share-link`, { method: 'POST', body: { permission } });
  }

  listSharedWithMe(): Promise<Page[]> {
    return this.request('/api/v1/shared-with-me');
  }

  getSharedPage(token: string): Promise<Page> {
    return this.request(`/api/v1/shared/${enc(token)}`);
  }

  getSharedPageDatabase(token: string): Promise<Database> {
    return this.request(`/api/v1/shared/${enc(token)}/database`);
  }

  getSharedDatabase(token: string, databaseId: string): Promise<Database> {
    return this.request(`/api/v1/shared/${enc(token)}/databases/${enc(databaseId)}`);
  }

  getSharedDatabaseRows(token: string, databaseId: string, options: ListRowsOptions = {}): Promise<Row[]> {
    return this.request(`/api/v1/shared/${enc(token)}/databases/${enc(databaseId)}/rows${rowsQuery(options)}`);
  }

  // --- Favourites ---

  listFavorites(): Promise<Favorite[]> {
    return this.request('/api/v1/favorites');
  }

  addFavorite(pageId: string): Promise<Favorite> {
    return this.request(`/api/v1/pages/${enc(pageId)}/favorite`, { method: 'POST' });
  }

  removeFavorite(pageId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/favorite`, { method: 'DELETE' });
  }

  // --- Comments ---

  listComments(pageId: string): Promise<Comment[]> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments`);
  }

  createComment(pageId: string, params: CreateCommentParams): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments`, { method: 'POST', body: params });
  }

  updateComment(pageId: string, commentId: string, content: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments/${enc(commentId)}`, {
      method: 'PATCH',
      body: { content },
    });
  }

  deleteComment(pageId: string, commentId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments/${enc(commentId)}`, { method: 'DELETE' });
  }

  resolveComment(pageId: string, commentId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments/${enc(commentId)}/resolve`, { method: 'POST' });
  }

  unresolveComment(pageId: string, commentId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/comments/${enc(commentId)}/unresolve`, { method: 'POST' });
  }

  // --- Notifications ---

  listNotifications(unreadOnly = false): Promise<AppNotification[]> {
    return this.request(`/api/v1/notifications${unreadOnly ? '?unread=true' : ''}`);
  }

  countUnreadNotifications(): Promise<{ count: number }> {
    return this.request('/api/v1/notifications/unread-count');
  }

  markNotificationRead(id: string): Promise<void> {
    return this.request(`/api/v1/notifications/${enc(id)}/read`, { method: 'PATCH' });
  }

  markAllNotificationsRead(): Promise<void> {
    return this.request('/api/v1/notifications/mark-all-read', { method: 'POST' });
  }

  deleteNotification(id: string): Promise<void> {
    return this.request(`/api/v1/notifications/${enc(id)}`, { method: 'DELETE' });
  }

  clearAllNotifications(): Promise<void> {
    return this.request('/api/v1/notifications', { method: 'DELETE' });
  }

  getPageMuteStatus(pageId: string): Promise<{ muted: boolean }> {
    return this.request(`/api/v1/pages/${enc(pageId)}/mute`);
  }

  mutePageNotifications(pageId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/mute`, { method: 'POST' });
  }

  unmutePageNotifications(pageId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/mute`, { method: 'DELETE' });
  }

  mentionNotify(pageId: string, userId: string): Promise<void> {
    return this.request(`/api/v1/pages/${enc(pageId)}/mention-notify`, {
      method: 'POST',
      body: { mentioned_user_id: userId },
    });
  }

  // --- Files ---

  async uploadFile(workspaceId: string, file: File): Promise<FileRecord> {
    const upload = await compressImage(file);
    const form = new FormData();
    form.append('file', upload, upload.name);
    const record = await this.send<FileRecord | undefined>({
      kind: 'upload',
      path: `/api/v1/workspaces/${enc(workspaceId)}/files`,
      form,
      failure: { status: 'upload failed', unparsable: 'upload failed' },
    });
    if (typeof record !== 'object' || record === null) throw new ServiceUnusableError(200, 'upload failed');
    return { ...record, url: this.absoluteUrl(record.url) };
  }

  deleteFile(id: string): Promise<void> {
    return this.request(`/api/v1/files/${enc(id)}`, { method: 'DELETE' });
  }

  // --- Databases ---

  listDatabases(workspaceId: string): Promise<Database[]> {
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/databases`);
  }

  createDatabase(workspaceId: string, title?: string, parentId?: string | null): Promise<Database> {
    const body: JsonObject = { title: title || 'Untitled Database' };
    if (parentId) body.parent_id = parentId;
    return this.request(`/api/v1/workspaces/${enc(workspaceId)}/databases`, { method: 'POST', body });
  }

  getDatabase(id: string): Promise<Database> {
    return this.request(`/api/v1/databases/${enc(id)}`);
  }

  getDatabaseByPage(pageId: string): Promise<Database> {
    return this.request(`/api/v1/pages/${enc(pageId)}/database`);
  }

  listProperties(databaseId: string): Promise<Property[]> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/properties`);
  }

  createProperty(databaseId: string, params: PropertyParams): Promise<Property> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/properties`, { method: 'POST', body: params });
  }

  updateProperty(databaseId: string, propertyId: string, params: PropertyParams): Promise<Property> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/properties/${enc(propertyId)}`, {
      method: 'PATCH',
      body: params,
    });
  }

  deleteProperty(databaseId: string, propertyId: string): Promise<void> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/properties/${enc(propertyId)}`, { method: 'DELETE' });
  }

  reorderProperties(databaseId: string, ids: string[]): Promise<void> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/properties/reorder`, {
      method: 'POST',
      body: { ordered_ids: ids },
    });
  }

  listRows(databaseId: string, options: ListRowsOptions = {}): Promise<Row[]> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/rows${rowsQuery(options)}`);
  }

  createRow(databaseId: string, cells?: JsonObject): Promise<Row> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/rows`, { method: 'POST', body: { cells: cells ?? {} } });
  }

  updateRow(databaseId: string, rowId: string, cells: JsonObject, position?: number | null): Promise<Row> {
    const body: JsonObject = { cells };
    if (position !== undefined && position !== null) body.position = position;
    return this.request(`/api/v1/databases/${enc(databaseId)}/rows/${enc(rowId)}`, { method: 'PATCH', body });
  }

  deleteRow(databaseId: string, rowId: string): Promise<void> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/rows/${enc(rowId)}`, { method: 'DELETE' });
  }

  listViews(databaseId: string): Promise<View[]> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/views`);
  }

  createView(databaseId: string, params: ViewParams): Promise<View> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/views`, { method: 'POST', body: params });
  }

  updateView(databaseId: string, viewId: string, params: ViewParams): Promise<View> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/views/${enc(viewId)}`, { method: 'PATCH', body: params });
  }

  deleteView(databaseId: string, viewId: string): Promise<void> {
    return this.request(`/api/v1/databases/${enc(databaseId)}/views/${enc(viewId)}`, { method: 'DELETE' });
  }

  // --- Administration ---

  getAdminStats(): Promise<AdminStats> {
    return this.request('/api/v1/admin/stats');
  }

  sendTestEmail(to: string, subject: string, body: string): Promise<TestEmailReply> {
    return this.request('/api/v1/admin/test-email', { method: 'POST', body: { to, subject, body } });
  }

  listDefaultPageTemplates(): Promise<DefaultPageTemplate[]> {
    return this.request('/api/v1/admin/default-pages');
  }

  createDefaultPageTemplateFromPage(pageId: string): Promise<DefaultPageTemplate> {
    return this.request(`/api/v1/admin/default-pages/from-page/${enc(pageId)}`, { method: 'POST' });
  }

  deleteDefaultPageTemplate(id: string): Promise<void> {
    return this.request(`/api/v1/admin/default-pages/${enc(id)}`, { method: 'DELETE' });
  }

  reorderDefaultPageTemplates(ids: string[]): Promise<void> {
    return this.request('/api/v1/admin/default-pages/reorder', { method: 'POST', body: { ordered_ids: ids } });
  }

  getAdminAIUsage(): Promise<AdminAIUsage> {
    return this.request('/api/v1/admin/ai/usage');
  }

  getAdminAILimits(): Promise<JsonObject> {
    return this.request('/api/v1/admin/ai/limits');
  }

  /** Answers the limits that now hold. */
  setAdminAILimits(userId: string, limits: AdminAILimits): Promise<AdminAILimits> {
    return this.request(`/api/v1/admin/ai/limits/${enc(userId)}`, { method: 'PATCH', body: limits });
  }

  async listPromoCodes(): Promise<PromoCode[]> {
    const reply = await this.request<{ promo_codes?: PromoCode[] } | undefined>('/api/v1/admin/promo-codes');
    return reply?.promo_codes ?? [];
  }

  createPromoCode(params: PromoCode): Promise<void> {
    return this.request('/api/v1/admin/promo-codes', { method: 'POST', body: params });
  }

  updatePromoCode(id: string, params: PromoCode): Promise<PromoCode> {
    return this.request(`/api/v1/admin/promo-codes/${enc(id)}`, { method: 'PATCH', body: params });
  }

  deletePromoCode(id: string): Promise<void> {
    return this.request(`/api/v1/admin/promo-codes/${enc(id)}`, { method: 'DELETE' });
  }

  // --- Assistant ---

  getAIConfig(): Promise<JsonObject> {
    return this.request('/api/v1/ai/config');
  }

  getAIUsage(): Promise<AIUsage> {
    return this.request('/api/v1/ai/usage');
  }

  getAIConsent(): Promise<AIConsent> {
    return this.request('/api/v1/ai/consent');
  }

  recordAIConsent(): Promise<void> {
    return this.request('/api/v1/ai/consent', { method: 'POST' });
  }

  revokeAIConsent(): Promise<void> {
    return this.request('/api/v1/ai/consent', { method: 'DELETE' });
  }

  aiChat<T = JsonObject>(request: AIChatRequest): Promise<T> {
    const body: JsonObject = { ...request };
    if (!request.tools || request.tools.length === 0) delete body.tools;
    return this.request('/api/v1/ai/chat', { method: 'POST', body });
  }
}
