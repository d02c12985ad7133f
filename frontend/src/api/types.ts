// Records of the workspace service as the web application reads and writes them (snake_case,
// as on the wire). Cached copies from the local store use the same shapes.
import type { RowFilter, RowSort } from '../databases/query/rowQueryRules';

export type JsonObject = Record<string, unknown>;

export interface User {
  id: string;
  email: string;
  name: string;
  is_admin: boolean;
  created_at?: string;
  updated_at?: string;
}

export interface PromoApplied {
  sponsor_name: string;
  daily_limit_credits: number;
  weekly_limit_credits: number;
  expires_at: string;
}

/** Reply of sign-in, registration, OAuth sign-in and refresh. */
export interface AuthResponse {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  user: User;
  promo_applied?: PromoApplied;
}

export type WorkspaceRole = 'owner' | 'admin' | 'member' | 'guest';

export interface Workspace {
  id: string;
  name: string;
  role: WorkspaceRole;
  slug?: string;
  owner_id?: string;
  created_at?: string;
  updated_at?: string;
}

export type PageType = 'document' | 'database';
export type PageWidth = 'sm' | 'md' | 'lg' | 'full';

export interface Page {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  position: number;
  title: string;
  icon: string;
  cover_image: string;
  /** Editor document JSON; absent in list replies. */
  content?: JsonObject;
  page_type: PageType;
  page_width: PageWidth;
  locked_by?: string | null;
  locked_by_name?: string | null;
  locked_at?: string | null;
  /** Only on pages shared with the user; a cached page has none and counts as editable. */
  permission?: 'view' | 'edit';
  created_by: string;
  created_at: string;
  updated_at: string;
}

export interface CreatePageParams {
  title?: string;
  icon?: string;
  parent_id?: string | null;
}

export interface UpdatePageParams {
  title?: string;
  icon?: string;
  cover_image?: string;
  content?: JsonObject;
  position?: number;
  page_width?: PageWidth;
  parent_id?: string | null;
  /** true: move the page to the top level. */
  clear_parent?: boolean;
}

export interface SearchHit {
  id: string;
  title: string;
  icon: string;
  headline: string;
  rank?: number;
  workspace_id?: string;
}

export interface Favorite {
  id: string;
  user_id: string;
  page_id: string;
  page_title: string;
  page_icon: string;
  page_type: PageType | string;
  page_workspace_id: string;
  position: number;
  created_at?: string;
}

export interface Property {
  id: string;
  database_id?: string;
  name: string;
  type: string;
  config: JsonObject;
  position: number;
  created_at?: string;
}

export interface View {
  id: string;
  database_id?: string;
  name: string;
  type: string;
  config: JsonObject;
  position: number;
  created_by?: string;
  created_at?: string;
  updated_at?: string;
}

export interface Database {
  id: string;
  page_id: string;
  workspace_id: string;
  title: string;
  properties: Property[];
  views: View[];
  created_by?: string;
  created_at?: string;
  updated_at?: string;
}

export interface Row {
  id: string;
  database_id: string;
  cells: JsonObject;
  position: number;
  created_by: string;
  created_at: string;
  updated_at: string;
}

export interface PropertyParams {
  name?: string;
  type?: string;
  config?: JsonObject;
}

export interface ViewParams {
  name?: string;
  type?: string;
  config?: JsonObject;
}

// The row query's shapes live with its rules, which the development service builds as they stand.
export type { RowFilter, RowSort };

export interface ListRowsOptions {
  filters?: RowFilter[];
  sorts?: RowSort[];
  filterOp?: 'and' | 'or';
}

export interface Member {
  user_id: string;
  name: string;
  email: string;
  role: WorkspaceRole;
}

export interface Invitation {
  id: string;
  email: string;
  role: WorkspaceRole;
  expires_at: string;
  token: string;
  workspace_name: string;
  invited_by_name: string;
}

export interface Share {
  id: string;
  email?: string | null;
  user_name: string | null;
  user_email: string | null;
  permission: 'view' | 'edit';
  /** Set only on the public link share. */
  token?: string | null;
}

export interface ShareLink {
  token: string;
}

export interface Comment {
  id: string;
  content: string;
  author_id: string;
  author_name: string;
  parent_id: string | null;
  block_id: string | null;
  resolved_at: string | null;
  replies: Comment[];
  created_at: string;
}

export interface CreateCommentParams {
  content: string;
  parent_id: string | null;
  block_id: string | null;
}

export type NotificationType = 'comment' | 'comment_reply' | 'mention' | 'share' | 'invitation';

export interface AppNotification {
  id: string;
  type: NotificationType;
  title: string;
  body: string;
  page_id: string | null;
  comment_id: string | null;
  actor_id: string | null;
  read_at: string | null;
  created_at: string;
}

export interface PageVersion {
  id: string;
  created_at: string;
  [key: string]: unknown;
}

export interface FileRecord {
  id: string;
  filename: string;
  content_type: string;
  size_bytes: number;
  url: string;
  created_at: string;
}

export interface Storage {
  used_bytes: number;
  limit_bytes: number;
  files: FileRecord[];
}

export interface UserPreferences {
  pinned_toolbar_items?: string[];
  ai_settings?: JsonObject;
  [key: string]: unknown;
}

export interface OAuthConfig {
  google_client_id: string;
  github_client_id: string;
}

export interface AIUsage {
  daily: { used: number; limit: number };
  [key: string]: unknown;
}

export interface AIConsent {
  consented: boolean;
}

export interface AIChatRequest {
  model: string;
  messages: unknown[];
  tools?: unknown[];
  system_prompt?: string;
  [key: string]: unknown;
}

export interface AdminAILimits {
  daily_credits: number;
  weekly_credits: number;
}

export interface DeleteAccountParams {
  password?: string;
  confirm?: string;
}

/** Admin records whose fields the administration console reads. */
export type AdminStats = JsonObject;
export type AdminAIUsage = JsonObject;
export type PromoCode = JsonObject;
export type DefaultPageTemplate = JsonObject;
export type TestEmailReply = JsonObject;
