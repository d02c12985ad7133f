// Loading and actions of the administration console, one hook per card.
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, messageOf, type Page, type Workspace } from '../api';
import { promoSignUpUrl } from '../account/siteLinks';
import {
  EMPTY_PROMO_FORM,
  parseLimits,
  promoPayload,
  type AdminStatsReply,
  type AIUsageRow,
  type DefaultTemplate,
  type PromoCodeRecord,
  type PromoForm,
} from './adminRules';

export const COPIED_FOR_MS = 1800;

export function useAdminStats() {
  const [stats, setStats] = useState<AdminStatsReply | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    apiClient.getAdminStats().then(
      (reply) => setStats(reply as unknown as AdminStatsReply),
      (e: unknown) => setError(messageOf(e) || 'Failed to load admin stats'),
    );
  }, []);
  return { stats, error };
}

export function useAIUsage() {
  const [rows, setRows] = useState<AIUsageRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ userId: string; daily: string; weekly: string } | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      const reply = (await apiClient.getAdminAIUsage()) as { users?: AIUsageRow[] };
      setRows(reply.users ?? []);
      setError(null);
    } catch (e) {
      setError(messageOf(e) || 'Failed to load AI usage');
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const startEdit = (row: AIUsageRow) => {
    setSaveError(null);
    setEditing(
      editing?.userId === row.user_id
        ? null
        : { userId: row.user_id, daily: String(row.daily_limit_credits), weekly: String(row.weekly_limit_credits) },
    );
  };
  const save = async () => {
    if (!editing) return;
    const limits = parseLimits(editing.daily, editing.weekly);
    if (!limits) return;
    try {
      // The row shows what the service stored, never what was only asked for.
      const stored = await apiClient.setAdminAILimits(editing.userId, limits);
      setRows((all) =>
        (all ?? []).map((r) =>
          r.user_id === editing.userId
            ? { ...r, daily_limit_credits: stored.daily_credits, weekly_limit_credits: stored.weekly_credits }
            : r,
        ),
      );
      setEditing(null);
    } catch (e) {
      setSaveError(messageOf(e) || 'Failed to save limits');
    }
  };

  return {
    rows,
    error,
    refresh: load,
    expanded,
    toggle: (id: string) => setExpanded((x) => (x === id ? null : id)),
    editing,
    setEditing,
    startEdit,
    save,
    saveError,
  };
}

export function usePromoCodes(confirm: (code: PromoCodeRecord) => Promise<boolean>) {
  const { t } = useTranslation('admin');
  const [codes, setCodes] = useState<PromoCodeRecord[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState<PromoForm>(EMPTY_PROMO_FORM);
  const [copied, setCopied] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      setCodes((await apiClient.listPromoCodes()) as unknown as PromoCodeRecord[]);
    } catch (e) {
      setError(messageOf(e) || t('promoCodes.loadError'));
    }
  }, [t]);
  useEffect(() => {
    void load();
  }, [load]);

  const closeForm = () => {
    setForm(EMPTY_PROMO_FORM);
    setFormOpen(false);
  };
  const create = async () => {
    const payload = promoPayload(form);
    if (!payload.ok) {
      setError(t(`promoCodes.${payload.problem}`));
      return;
    }
    try {
      await apiClient.createPromoCode(payload.value as unknown as Record<string, unknown>);
      setError(null);
      await load();
      closeForm();
    } catch (e) {
      setError(messageOf(e) || t('promoCodes.createError'));
    }
  };
  const copyLink = async (code: PromoCodeRecord) => {
    try {
      await navigator.clipboard.writeText(promoSignUpUrl(code.code));
      setCopied(code.id);
      setTimeout(() => setCopied((c) => (c === code.id ? null : c)), COPIED_FOR_MS);
    } catch {
      // Without a clipboard there is nothing to say.
    }
  };
  const toggleActive = async (code: PromoCodeRecord) => {
    try {
      const updated = (await apiClient.updatePromoCode(code.id, {
        active: !code.active,
      })) as unknown as PromoCodeRecord;
      setCodes((all) => all.map((c) => (c.id === code.id ? updated : c)));
    } catch (e) {
      setError(messageOf(e) || t('promoCodes.updateError'));
    }
  };
  const remove = async (code: PromoCodeRecord) => {
    if (!(await confirm(code))) return;
    try {
      await apiClient.deletePromoCode(code.id);
      setCodes((all) => all.filter((c) => c.id !== code.id));
    } catch (e) {
      setError(messageOf(e) || t('promoCodes.deleteError'));
    }
  };

  return {
    codes,
    error,
    formOpen,
    toggleForm: () => {
      setError(null);
      if (formOpen) closeForm();
      else setFormOpen(true);
    },
    form,
    setForm,
    create,
    cancel: closeForm,
    copied,
    copyLink,
    toggleActive,
    remove,
  };
}

export function useDefaultPages() {
  const [templates, setTemplates] = useState<DefaultTemplate[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [picker, setPicker] = useState<{ workspaces: Workspace[]; workspaceId: string; pages: Page[] | null } | null>(
    null,
  );

  const load = useCallback(async () => {
    try {
      setTemplates((await apiClient.listDefaultPageTemplates()) as unknown as DefaultTemplate[]);
    } catch (e) {
      setError(messageOf(e) || 'Failed to load templates');
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const choose = async (workspaces: Workspace[], workspaceId: string) => {
    setPicker({ workspaces, workspaceId, pages: null });
    const pages = workspaceId ? await apiClient.listPages(workspaceId).catch(() => []) : [];
    setPicker((p) => (p && p.workspaceId === workspaceId ? { ...p, pages: pages.filter((pg) => !pg.parent_id) } : p));
  };
  const openPicker = async () => {
    const workspaces = await apiClient.listWorkspaces().catch(() => []);
    await choose(workspaces, workspaces[0]?.id ?? '');
  };
  const add = async (page: Page) => {
    try {
      await apiClient.createDefaultPageTemplateFromPage(page.id);
      await load();
      setPicker(null);
    } catch (e) {
      setError(messageOf(e) || 'Failed to add template');
    }
  };
  const remove = async (template: DefaultTemplate) => {
    try {
      await apiClient.deleteDefaultPageTemplate(template.id);
      setTemplates((all) => (all ?? []).filter((x) => x.id !== template.id));
    } catch (e) {
      setError(messageOf(e) || 'Failed to remove template');
    }
  };
  return {
    templates,
    error,
    picker,
    openPicker,
    closePicker: () => setPicker(null),
    chooseWorkspace: (id: string) => picker && void choose(picker.workspaces, id),
    add,
    remove,
  };
}

export const TEST_EMAIL_SUBJECT = 'Ombry: Test Email';
export const TEST_EMAIL_BODY =
  'This is a test email sent from the Ombry admin panel. If you received this, your email service is working correctly! 🎉';

export interface TestEmailResult {
  ok: boolean;
  message_id?: string;
  preview_url?: string;
  error?: string;
}

export function useTestEmail() {
  const [fields, setFields] = useState({ to: '', subject: TEST_EMAIL_SUBJECT, body: TEST_EMAIL_BODY });
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<TestEmailResult | null>(null);
  const send = async () => {
    setSending(true);
    try {
      setResult((await apiClient.sendTestEmail(fields.to, fields.subject, fields.body)) as unknown as TestEmailResult);
    } catch (e) {
      setResult({ ok: false, error: messageOf(e) || 'Unknown error' });
    } finally {
      setSending(false);
    }
  };
  const ready = fields.to.trim() !== '' && fields.subject.trim() !== '' && fields.body.trim() !== '';
  return { fields, setFields, sending, ready, send, result, clear: () => setResult(null) };
}
