// The cards of the administration console below the statistics.
import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';
import { Copy, Database, FileText, GripVertical, RefreshCw, Trash2, X } from 'lucide-react';
import { DialogFrame } from '../components/DialogFrame';
import {
  BAR_GAP_PX,
  BAR_WIDTH_PX,
  formatCost,
  hourlyBars,
  promoStatus,
  usageBar,
  type AIUsageRow,
  type PromoCodeRecord,
  type PromoForm,
} from './adminRules';
import { useAIUsage, useDefaultPages, usePromoCodes, useTestEmail } from './useAdmin';

const card = 'rounded-xl border border-ink-150 bg-white p-5 shadow-soft';
const input = 'w-full rounded-lg border border-ink-200 px-3 py-1.5 text-sm focus:border-indigo-400 focus:outline-none';
const button =
  'rounded-lg border border-ink-200 bg-white px-3 py-1.5 text-sm text-ink-700 hover:bg-ink-50 disabled:opacity-50';
const primary =
  'rounded-lg bg-indigo-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-indigo-700 disabled:opacity-50';
const BAR_COLOURS = {
  red: 'bg-red-500',
  amber: 'bg-amber-500',
  indigo: 'bg-indigo-500',
  purple: 'bg-purple-500',
} as const;

export function Initial({ name }: { name: string }) {
  return (
    <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-indigo-100 text-xs font-semibold text-indigo-700">
      {(name || '?').charAt(0).toUpperCase()}
    </span>
  );
}

function UsageBar({ used, limit, period }: { used: number; limit: number; period: 'day' | 'week' }) {
  const bar = usageBar(used, limit, period);
  return (
    <span className="inline-flex items-center gap-1.5">
      <span className="h-1.5 w-12 overflow-hidden rounded-full bg-ink-100">
        <span
          className={`block h-full ${BAR_COLOURS[bar.colour]}`}
          data-testid="usage-bar"
          data-colour={bar.colour}
          style={{ width: `${bar.percent}%` }}
        />
      </span>
      <span className="text-xs text-ink-600">
        {used}/{limit}
      </span>
    </span>
  );
}

function HourlyChart({ row }: { row: AIUsageRow }) {
  if (row.hourly.length === 0) return <p className="text-xs text-ink-500">No activity in the last 24h</p>;
  return (
    <div>
      <p className="mb-2 text-xs text-ink-500">Credit usage per hour (last 24h)</p>
      <div className="flex items-end" style={{ gap: BAR_GAP_PX }}>
        {hourlyBars(row.hourly).map((bar) => (
          <div key={bar.entry.hour} className="flex flex-col items-center" style={{ width: BAR_WIDTH_PX }}>
            <div
              className="w-full rounded-sm bg-indigo-400"
              style={{ height: bar.height }}
              title={`${bar.entry.credits}`}
            />
            <span className="mt-1 h-3 text-[9px] text-ink-400">
              {bar.labelled ? `${new Date(bar.entry.hour).getHours()}h` : ''}
            </span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function AIUsageCard() {
  const u = useAIUsage();
  const columns = [
    'User',
    'Req. today',
    'Credits today',
    'Cost today',
    'Req. this week',
    'Credits this week',
    'Cost this week',
    'Req. all-time',
    'Credits all-time',
    'Cost all-time',
    'Limits d/w',
    '',
  ];
  return (
    <section className={card} data-testid="ai-usage">
      <div className="mb-3 flex items-start justify-between">
        <div>
          <h2 className="text-sm font-semibold text-ink-900">AI Usage Monitor</h2>
          <p className="text-xs text-ink-500">
            Per-user credit consumption · click a row to expand the hourly breakdown
          </p>
        </div>
        <button
          type="button"
          title="Refresh"
          className="rounded p-1.5 text-ink-500 hover:bg-ink-100"
          onClick={() => void u.refresh()}
        >
          <RefreshCw size={14} />
        </button>
      </div>
      {u.error ? (
        <p className="rounded-lg bg-red-50 p-3 text-sm text-red-700">{u.error}</p>
      ) : u.rows === null ? (
        <p className="text-sm text-ink-500">Loading…</p>
      ) : u.rows.length === 0 ? (
        <p className="text-sm text-ink-500">No AI usage recorded yet.</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-xs">
            <thead className="text-ink-500">
              <tr>
                {columns.map((c) => (
                  <th key={c} className="whitespace-nowrap px-2 py-1.5 font-medium">
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {u.rows.map((row) => (
                <Fragment key={row.user_id}>
                  <tr
                    className="cursor-pointer border-t border-ink-100 hover:bg-ink-50"
                    data-testid="ai-usage-row"
                    data-user={row.user_email}
                    onClick={() => u.toggle(row.user_id)}
                  >
                    <td className="px-2 py-2">
                      <span className="flex items-center gap-2">
                        <Initial name={row.user_name} />
                        <span>
                          <span className="block font-medium text-ink-900">{row.user_name}</span>
                          <span className="text-ink-500">{row.user_email}</span>
                        </span>
                      </span>
                    </td>
                    <td className="px-2">{row.requests_today}</td>
                    <td className="px-2">
                      <UsageBar used={row.credits_today} limit={row.daily_limit_credits} period="day" />
                    </td>
                    <td className="px-2">{formatCost(row.cost_today_micros)}</td>
                    <td className="px-2">{row.requests_week ?? 0}</td>
                    <td className="px-2">
                      <UsageBar used={row.credits_week ?? 0} limit={row.weekly_limit_credits} period="week" />
                    </td>
                    <td className="px-2">{formatCost(row.cost_week_micros ?? 0)}</td>
                    <td className="px-2">{row.requests_all_time ?? 0}</td>
                    <td className="px-2">{row.credits_all_time ?? 0}</td>
                    <td className="px-2">{formatCost(row.cost_all_time_micros ?? 0)}</td>
                    <td className="whitespace-nowrap px-2" data-testid="ai-limits">
                      {row.daily_limit_credits} / {row.weekly_limit_credits}
                    </td>
                    <td className="px-2">
                      <button
                        type="button"
                        className={button}
                        data-testid="edit-limits"
                        onClick={(e) => {
                          e.stopPropagation();
                          u.startEdit(row);
                        }}
                      >
                        {u.editing?.userId === row.user_id ? 'Cancel' : 'Edit limits'}
                      </button>
                    </td>
                  </tr>
                  {u.editing?.userId === row.user_id && (
                    <tr className="bg-ink-50" data-testid="limits-editor">
                      <td colSpan={columns.length} className="px-2 py-3">
                        <div className="flex flex-wrap items-end gap-3">
                          <label className="text-xs text-ink-600">
                            Daily limit (credits)
                            <input
                              type="number"
                              min={0}
                              className={`${input} mt-1 w-32`}
                              data-testid="limit-daily"
                              value={u.editing.daily}
                              onChange={(e) => u.setEditing({ ...u.editing!, daily: e.target.value })}
                            />
                          </label>
                          <label className="text-xs text-ink-600">
                            Weekly limit (credits)
                            <input
                              type="number"
                              min={0}
                              className={`${input} mt-1 w-32`}
                              data-testid="limit-weekly"
                              value={u.editing.weekly}
                              onChange={(e) => u.setEditing({ ...u.editing!, weekly: e.target.value })}
                            />
                          </label>
                          <button
                            type="button"
                            className={primary}
                            data-testid="save-limits"
                            onClick={() => void u.save()}
                          >
                            Save
                          </button>
                          {u.saveError && (
                            <span className="text-xs text-red-600" data-testid="limits-error">
                              {u.saveError}
                            </span>
                          )}
                        </div>
                      </td>
                    </tr>
                  )}
                  {u.expanded === row.user_id && (
                    <tr>
                      <td colSpan={columns.length} className="px-2 py-3" data-testid="hourly-chart">
                        <HourlyChart row={row} />
                      </td>
                    </tr>
                  )}
                </Fragment>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

const PROMO_FIELDS: ReadonlyArray<{
  field: keyof PromoForm;
  label: string;
  type: string;
  hint?: string;
  min?: number;
  placeholder?: string;
}> = [
  { field: 'code', label: 'promoCodes.fieldCode', type: 'text', placeholder: 'SPRING2026' },
  {
    field: 'sponsor_name',
    label: 'promoCodes.fieldSponsor',
    type: 'text',
    placeholder: 'promoCodes.sponsorPlaceholder',
  },
  { field: 'daily_limit_credits', label: 'promoCodes.fieldDaily', type: 'number', min: 0 },
  { field: 'weekly_limit_credits', label: 'promoCodes.fieldWeekly', type: 'number', min: 0 },
  {
    field: 'duration_days',
    label: 'promoCodes.fieldDuration',
    type: 'number',
    min: 1,
    hint: 'promoCodes.durationHint',
  },
  {
    field: 'max_redemptions',
    label: 'promoCodes.fieldMaxRedemptions',
    type: 'number',
    min: 0,
    hint: 'promoCodes.maxRedemptionsHint',
    placeholder: 'promoCodes.unlimited',
  },
  { field: 'expires_at', label: 'promoCodes.fieldExpiresAt', type: 'date', hint: 'promoCodes.expiresAtHint' },
];

export function PromoCodesCard({ confirm }: { confirm: (code: PromoCodeRecord) => Promise<boolean> }) {
  const { t } = useTranslation('admin');
  const p = usePromoCodes(confirm);
  const now = Date.now();
  return (
    <section className={card} data-testid="promo-codes">
      <div className="mb-3 flex items-start justify-between">
        <div>
          <h2 className="text-sm font-semibold text-ink-900">{t('promoCodes.title')}</h2>
          <p className="text-xs text-ink-500">{t('promoCodes.description')}</p>
        </div>
        <button type="button" className={primary} data-testid="promo-new" onClick={p.toggleForm}>
          {t('promoCodes.newCode')}
        </button>
      </div>
      {p.error && (
        <p className="mb-3 rounded-lg bg-red-50 p-3 text-sm text-red-700" data-testid="promo-error">
          {p.error}
        </p>
      )}
      {p.formOpen && (
        <div className="mb-4 grid grid-cols-2 gap-3 rounded-lg border border-ink-100 p-3" data-testid="promo-form">
          {PROMO_FIELDS.map((f) => (
            <label key={f.field} className="text-xs font-medium text-ink-600">
              {t(f.label)}
              <input
                type={f.type}
                min={f.min}
                className={`${input} mt-1`}
                data-testid={`promo-${f.field}`}
                placeholder={f.placeholder?.startsWith('promoCodes.') ? t(f.placeholder) : f.placeholder}
                value={p.form[f.field]}
                onChange={(e) => p.setForm({ ...p.form, [f.field]: e.target.value })}
              />
              {f.hint && <span className="mt-0.5 block font-normal text-ink-400">{t(f.hint)}</span>}
            </label>
          ))}
          <div className="col-span-2 flex justify-end gap-2">
            <button type="button" className={button} onClick={p.cancel}>
              {t('promoCodes.cancel')}
            </button>
            <button type="button" className={primary} data-testid="promo-create" onClick={() => void p.create()}>
              {t('promoCodes.create')}
            </button>
          </div>
        </div>
      )}
      {p.codes.length === 0 ? (
        <div className="text-center text-sm text-ink-500">
          <p>{t('promoCodes.empty')}</p>
          <p className="text-xs">{t('promoCodes.emptyHint')}</p>
        </div>
      ) : (
        <ul className="divide-y divide-ink-100">
          {p.codes.map((code) => {
            const status = promoStatus(code, now);
            return (
              <li
                key={code.id}
                className="flex items-center gap-3 py-2.5"
                data-testid="promo-row"
                data-code={code.code}
              >
                <span
                  className={`h-2 w-2 rounded-full ${status.live ? 'bg-green-500' : 'bg-ink-300'}`}
                  data-testid="promo-dot"
                  data-live={status.live}
                  title={t(status.live ? 'promoCodes.statusActive' : 'promoCodes.statusInactive')}
                />
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-1.5 text-sm">
                    <span className="font-mono font-semibold text-ink-900">{code.code}</span>
                    <span className="text-ink-500">· {code.sponsor_name}</span>
                    {status.disabled && (
                      <span className="rounded bg-ink-100 px-1.5 text-xs text-ink-600" data-testid="promo-badge">
                        {t('promoCodes.statusDisabled')}
                      </span>
                    )}
                    {status.expired && (
                      <span className="rounded bg-amber-100 px-1.5 text-xs text-amber-700" data-testid="promo-badge">
                        {t('promoCodes.statusExpired')}
                      </span>
                    )}
                    {status.exhausted && (
                      <span className="rounded bg-red-100 px-1.5 text-xs text-red-700" data-testid="promo-badge">
                        {t('promoCodes.statusExhausted')}
                      </span>
                    )}
                  </div>
                  <div className="text-xs text-ink-500">
                    {t('promoCodes.summary', {
                      daily: code.daily_limit_credits,
                      weekly: code.weekly_limit_credits,
                      days: code.duration_days,
                    })}{' '}
                    · {t('promoCodes.redemptions', { count: code.redemption_count, max: code.max_redemptions ?? '∞' })}
                  </div>
                </div>
                <button type="button" className={button} onClick={() => void p.copyLink(code)}>
                  <Copy size={12} className="mr-1 inline" />
                  {p.copied === code.id ? t('promoCodes.copied') : t('promoCodes.copyLink')}
                </button>
                <button
                  type="button"
                  className={button}
                  data-testid="promo-toggle"
                  onClick={() => void p.toggleActive(code)}
                >
                  {code.active ? t('promoCodes.disable') : t('promoCodes.enable')}
                </button>
                <button
                  type="button"
                  title={t('promoCodes.delete')}
                  data-testid="promo-delete"
                  className="rounded p-1.5 text-ink-400 hover:bg-red-50 hover:text-red-600"
                  onClick={() => void p.remove(code)}
                >
                  <Trash2 size={14} />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export function DefaultPagesCard() {
  const { t } = useTranslation('admin');
  const d = useDefaultPages();
  return (
    <section className={card} data-testid="default-pages">
      <div className="mb-3 flex items-start justify-between">
        <div>
          <h2 className="text-sm font-semibold text-ink-900">{t('defaultPages.title')}</h2>
          <p className="text-xs text-ink-500">{t('defaultPages.description')}</p>
        </div>
        <button type="button" className={primary} onClick={() => void d.openPicker()}>
          {t('defaultPages.addPage')}
        </button>
      </div>
      {d.error && <p className="mb-3 rounded-lg bg-red-50 p-3 text-sm text-red-700">{d.error}</p>}
      {d.templates === null ? (
        !d.error && <p className="text-sm text-ink-500">Loading…</p>
      ) : d.templates.length === 0 ? (
        <div className="text-center text-sm text-ink-500">
          <p>{t('defaultPages.empty')}</p>
          <p className="text-xs">{t('defaultPages.emptyHint')}</p>
        </div>
      ) : (
        <ul className="divide-y divide-ink-100">
          {d.templates.map((tpl) => {
            const snapshots = tpl.database_snapshots?.length ?? 0;
            return (
              <li key={tpl.id} className="flex items-center gap-2 py-2 text-sm" data-testid="default-page">
                <GripVertical size={14} className="text-ink-300" />
                {tpl.icon ? (
                  <span>{tpl.icon}</span>
                ) : tpl.page_type === 'database' ? (
                  <Database size={14} />
                ) : (
                  <FileText size={14} />
                )}
                <span className="flex-1 truncate">{tpl.title || 'Untitled'}</span>
                <span className="text-xs text-ink-500">{tpl.page_type === 'database' ? 'Database' : 'Document'}</span>
                {snapshots > 0 && (
                  <span className="rounded bg-ink-100 px-1.5 text-xs">
                    {snapshots} {snapshots > 1 ? 'dbs' : 'db'}
                  </span>
                )}
                <button
                  type="button"
                  title={t('defaultPages.remove')}
                  className="rounded p-1 text-ink-400 hover:text-red-600"
                  onClick={() => void d.remove(tpl)}
                >
                  <Trash2 size={14} />
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {d.picker && (
        <DialogFrame
          className="w-96 rounded-xl bg-white p-4 shadow-modal"
          layerClassName="z-50 items-center"
          dismissOn="click"
          onDismiss={d.closePicker}
        >
          <div className="mb-3 flex items-center justify-between">
            <h3 className="text-sm font-semibold">{t('defaultPages.pickerTitle')}</h3>
            <button type="button" aria-label="×" onClick={d.closePicker}>
              <X size={14} />
            </button>
          </div>
          <select
            className={`${input} mb-3`}
            value={d.picker.workspaceId}
            onChange={(e) => d.chooseWorkspace(e.target.value)}
          >
            {d.picker.workspaces.map((w) => (
              <option key={w.id} value={w.id}>
                {w.name}
              </option>
            ))}
          </select>
          {d.picker.pages === null ? (
            <p className="text-sm text-ink-500">Loading…</p>
          ) : d.picker.pages.length === 0 ? (
            <p className="text-sm text-ink-500">{t('defaultPages.noPages')}</p>
          ) : (
            <ul className="max-h-64 overflow-y-auto">
              {d.picker.pages.map((page) => (
                <li key={page.id}>
                  <button
                    type="button"
                    className="w-full rounded px-2 py-1.5 text-left text-sm hover:bg-ink-100"
                    onClick={() => void d.add(page)}
                  >
                    {page.icon} {page.title || 'Untitled'}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </DialogFrame>
      )}
    </section>
  );
}

export function TestEmailCard() {
  const { t } = useTranslation('admin');
  const m = useTestEmail();
  return (
    <section className={card} data-testid="test-email">
      <h2 className="text-sm font-semibold text-ink-900">Test Email</h2>
      <p className="mb-3 text-xs text-ink-500">Send a test email to verify the email service is working</p>
      <div className="grid gap-2">
        <label className="text-xs text-ink-600">
          To
          <input
            type="email"
            className={`${input} mt-1`}
            placeholder={t('recipientPlaceholder')}
            value={m.fields.to}
            onChange={(e) => m.setFields({ ...m.fields, to: e.target.value })}
          />
        </label>
        <label className="text-xs text-ink-600">
          Subject
          <input
            className={`${input} mt-1`}
            value={m.fields.subject}
            onChange={(e) => m.setFields({ ...m.fields, subject: e.target.value })}
          />
        </label>
        <label className="text-xs text-ink-600">
          Body
          <textarea
            rows={4}
            className={`${input} mt-1`}
            value={m.fields.body}
            onChange={(e) => m.setFields({ ...m.fields, body: e.target.value })}
          />
        </label>
        <div>
          <button type="button" className={primary} disabled={!m.ready || m.sending} onClick={() => void m.send()}>
            {m.sending ? 'Sending…' : 'Send Test Email'}
          </button>
        </div>
      </div>
      {m.result && (
        <div
          className={`mt-3 rounded-lg p-3 text-sm ${m.result.ok ? 'bg-green-50 text-green-800' : 'bg-red-50 text-red-700'}`}
        >
          {m.result.ok ? (
            <>
              <p>Email sent successfully!</p>
              {m.result.message_id && <p className="text-xs">Message ID: {m.result.message_id}</p>}
              {m.result.preview_url && (
                <a href={m.result.preview_url} target="_blank" rel="noopener noreferrer" className="text-xs underline">
                  Preview in Ethereal (dev only)
                </a>
              )}
            </>
          ) : (
            <p>{m.result.error || 'Failed to send email'}</p>
          )}
          <button type="button" className="mt-2 text-xs underline" onClick={m.clear}>
            Clear
          </button>
        </div>
      )}
    </section>
  );
}
