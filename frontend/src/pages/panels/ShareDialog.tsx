// The share dialog: invitations by e-mail, the people the page is shared with, and the public
// view-only link under the public site's address.
import { useState, type FormEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { Check, Copy, Eye, Globe, Loader2, Pencil, Trash2 } from 'lucide-react';
import { apiClient } from '../../api';
import { DialogFrame, DialogTitle } from '../../components/DialogFrame';
import { toast } from '../../stores';
import { SITE_URL } from '../../config';
import { checkEmail, publicLink, shareInitial, shareName, shareWarning, splitShares } from './panelRules';

export interface ShareDialogProps {
  pageId: string;
  onClose(): void;
  content: unknown;
  isDatabase: boolean;
}

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

const WARNINGS = {
  database: 'Sharing this database will expose all its data (rows, properties) to viewers.',
  inlineDatabases:
    'This page contains inline databases. Their data will be visible to anyone with access to this page.',
} as const;

export default function ShareDialog({ pageId, onClose, content, isDatabase }: ShareDialogProps) {
  const { t } = useTranslation('editor');
  const queryClient = useQueryClient();
  const key = ['page-shares', pageId];
  const shares = useQuery({ queryKey: key, queryFn: () => apiClient.listPageShares(pageId) });
  const reload = () => queryClient.invalidateQueries({ queryKey: key });
  const { link, people } = splitShares(shares.data ?? []);

  const [email, setEmail] = useState('');
  const [permission, setPermission] = useState<'view' | 'edit'>('view');
  const [error, setError] = useState<string | null>(null);
  const [inviting, setInviting] = useState(false);
  const [creating, setCreating] = useState(false);
  const [copied, setCopied] = useState(false);
  const warning = shareWarning(isDatabase, content);

  const invite = async (e: FormEvent) => {
    e.preventDefault();
    const check = checkEmail(email);
    if (!check.ok) {
      setError(check.error);
      return;
    }
    setInviting(true);
    try {
      await apiClient.createPageShare(pageId, { email: check.email, permission });
      await reload();
      setEmail('');
      setError(null);
      toast.success(t('share.sharedSuccessfully'));
    } catch (err) {
      toast.error(errorText(err, t('share.failedToShare')));
    } finally {
      setInviting(false);
    }
  };

  const remove = async (shareId: string) => {
    try {
      await apiClient.deletePageShare(pageId, shareId);
    } catch (err) {
      toast.error(errorText(err, t('share.failedToShare')));
    }
    await reload();
  };

  const copy = async (url: string) => {
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      // A refused clipboard leaves the link on screen to copy by hand.
    }
  };

  const createLink = async () => {
    setCreating(true);
    try {
      const { token } = await apiClient.createShareLink(pageId, 'view');
      await reload();
      const url = publicLink(SITE_URL, token);
      try {
        await navigator.clipboard.writeText(url);
        toast.success(t('share.linkCopied'));
      } catch {
        toast.info(`Share link: ${url}`);
      }
    } catch (err) {
      toast.error(errorText(err, t('share.failedToCreateLink')));
    } finally {
      setCreating(false);
    }
  };

  return (
    <DialogFrame
      label="Share page"
      testId="share-dialog"
      className="w-full max-w-md rounded-xl bg-white p-5 shadow-modal"
      layerClassName="z-50 items-center p-4"
      layerRole="presentation"
      dismissOn="click"
      keepClicksInside
      onDismiss={onClose}
    >
      <DialogTitle title="Share page" className="mb-4" onClose={onClose} />
      {warning && (
        <div
          className="mb-4 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-xs text-amber-800"
          data-testid="share-warning"
        >
          {WARNINGS[warning]}
        </div>
      )}
      <form onSubmit={(e) => void invite(e)} className="mb-4">
        <div className="mb-1 text-xs font-medium text-ink-600">Invite people</div>
        <div className="flex gap-2">
          <input
            className="min-w-0 flex-1 rounded border border-ink-200 px-2 py-1.5 text-sm focus:border-ink-400 focus:outline-none"
            placeholder={t('share.emailPlaceholder')}
            value={email}
            onChange={(e) => {
              setEmail(e.target.value);
              setError(null);
            }}
            data-testid="share-email"
          />
          <select
            className="rounded border border-ink-200 px-1 text-sm"
            value={permission}
            onChange={(e) => setPermission(e.target.value as 'view' | 'edit')}
            data-testid="share-permission"
          >
            <option value="view">{t('share.permissionView')}</option>
            <option value="edit">{t('share.permissionEdit')}</option>
          </select>
          <button
            type="submit"
            className="flex items-center gap-1 rounded bg-ink-800 px-3 py-1.5 text-sm text-white disabled:opacity-50"
            disabled={inviting}
            data-testid="share-invite"
          >
            {inviting && <Loader2 size={14} className="animate-spin" />}
            Invite
          </button>
        </div>
        {error && (
          <div className="mt-1 text-xs text-red-600" data-testid="share-error">
            {error}
          </div>
        )}
      </form>
      {shares.isLoading && <div className="mb-4 h-8 animate-pulse rounded bg-ink-100" />}
      {people.length > 0 && (
        <div className="mb-4">
          <div className="mb-1 text-xs font-medium text-ink-600">Shared with</div>
          <ul>
            {people.map((s) => (
              <li key={s.id} className="flex items-center gap-2 py-1 text-sm" data-testid="share-person">
                <span className="flex h-7 w-7 items-center justify-center rounded-full bg-ink-150 text-xs font-medium text-ink-700">
                  {shareInitial(s)}
                </span>
                <span className="min-w-0 flex-1 truncate text-ink-800">{shareName(s)}</span>
                <span className="flex items-center gap-1 text-xs text-ink-500">
                  {s.permission === 'edit' ? <Pencil size={12} /> : <Eye size={12} />}
                  {s.permission === 'edit' ? t('share.permissionEdit') : t('share.permissionView')}
                </span>
                <button
                  type="button"
                  className="rounded p-1 text-ink-400 hover:bg-ink-100 hover:text-red-600"
                  onClick={() => void remove(s.id)}
                  aria-label="Remove"
                  data-testid="share-remove"
                >
                  <Trash2 size={13} />
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="rounded-lg border border-ink-150 p-3" data-testid="share-link">
        <div className="mb-2 flex items-center gap-2 text-sm font-medium text-ink-700">
          <Globe size={14} /> Public link
          {link?.token && <span className="rounded bg-green-50 px-1.5 py-0.5 text-xs text-green-700">Active</span>}
        </div>
        {link?.token ? (
          <>
            <div className="flex items-center gap-1">
              <code
                className="min-w-0 flex-1 truncate rounded bg-ink-50 px-2 py-1 text-xs text-ink-700"
                data-testid="share-link-url"
              >
                {publicLink(SITE_URL, link.token)}
              </code>
              <button
                type="button"
                className="rounded p-1 text-ink-500 hover:bg-ink-100"
                title={t('share.copyLink')}
                onClick={() => void copy(publicLink(SITE_URL, link.token!))}
                data-testid="share-link-copy"
              >
                {copied ? <Check size={14} /> : <Copy size={14} />}
              </button>
              <button
                type="button"
                className="rounded p-1 text-ink-500 hover:bg-ink-100 hover:text-red-600"
                title={t('share.revokeLink')}
                onClick={() => void remove(link.id)}
                data-testid="share-link-revoke"
              >
                <Trash2 size={14} />
              </button>
            </div>
            {copied && <div className="mt-1 text-xs text-green-700">{t('share.copied')}</div>}
            <div className="mt-2 text-xs text-ink-500">View only, anyone with this link can view</div>
          </>
        ) : (
          <button
            type="button"
            className="flex items-center gap-1 rounded border border-ink-200 px-3 py-1.5 text-sm text-ink-700 hover:bg-ink-50 disabled:opacity-50"
            disabled={creating}
            onClick={() => void createLink()}
            data-testid="share-link-create"
          >
            {creating && <Loader2 size={14} className="animate-spin" />}
            Create view-only link
          </button>
        )}
      </div>
    </DialogFrame>
  );
}
