// The administration console; the service enforces the rights, this screen only hides itself.
import { useTranslation } from 'react-i18next';
import { Navigate, useNavigate } from 'react-router-dom';
import { ArrowLeft } from 'lucide-react';
import { useAuthStore } from '../stores/authStore';
import { useConfirm } from '../workspace/useConfirm';
import { AIUsageCard, DefaultPagesCard, Initial, PromoCodesCard, TestEmailCard } from './AdminCards';
import { formatBytes } from './adminRules';
import { useAdminStats } from './useAdmin';

export default function AdminPage() {
  const isAdmin = useAuthStore((s) => s.user?.is_admin === true);
  // Nothing of the console mounts for anyone else, so no admin request is ever made.
  if (!isAdmin) return <Navigate to="/" replace />;
  return <AdminConsole />;
}

function AdminConsole() {
  const { t } = useTranslation('admin');
  const navigate = useNavigate();
  const { stats, error } = useAdminStats();
  const [dialog, confirm] = useConfirm();
  const askDelete = (code: { code: string }) =>
    confirm({
      title: t('promoCodes.delete'),
      message: t('promoCodes.confirmDelete', { code: code.code }),
      confirmLabel: t('promoCodes.delete'),
    });

  return (
    <div className="mx-auto max-w-6xl space-y-6 px-6 py-8" data-testid="admin-screen">
      <header className="flex items-start gap-3">
        <button
          type="button"
          title={t('back')}
          className="rounded-lg p-2 text-ink-500 hover:bg-ink-100"
          onClick={() => navigate(-1)}
        >
          <ArrowLeft size={16} />
        </button>
        <div>
          <div className="text-xs font-semibold uppercase tracking-wide text-amber-600">Instance</div>
          <h1 className="text-2xl font-semibold text-ink-900">🛡️ Admin Panel</h1>
          <p className="text-sm text-ink-500">Instance-level overview, visible only to you</p>
        </div>
      </header>

      {error ? (
        <p className="rounded-lg bg-red-50 p-3 text-sm text-red-700">{error}</p>
      ) : !stats ? (
        <p className="text-sm text-ink-500">Loading…</p>
      ) : (
        <>
          <div className="grid grid-cols-3 gap-4">
            {(
              [
                ['Total users', String(stats.total_users)],
                ['Total workspaces', String(stats.total_workspaces)],
                ['Total disk usage', formatBytes(stats.total_disk_bytes)],
              ] as const
            ).map(([label, value]) => (
              <div
                key={label}
                className="rounded-xl border border-ink-150 bg-white p-4 shadow-soft"
                data-testid="admin-stat"
              >
                <div className="text-xs text-ink-500">{label}</div>
                <div className="mt-1 text-2xl font-semibold text-ink-900">{value}</div>
              </div>
            ))}
          </div>
          <section className="rounded-xl border border-ink-150 bg-white p-5 shadow-soft">
            <h2 className="mb-3 text-sm font-semibold text-ink-900">Users</h2>
            {/* A narrow window scrolls the table inside its card instead of spilling out of it. */}
            <div className="overflow-x-auto" data-testid="admin-users-scroll">
              <table className="w-full whitespace-nowrap text-left text-sm" data-testid="admin-users">
                <thead className="text-xs text-ink-500">
                  <tr>
                    {['Name', 'Email', 'Joined', 'Workspaces', 'Disk usage', 'Collaborators'].map((c) => (
                      <th key={c} className="px-2 py-1.5 font-medium">
                        {c}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {stats.users.map((u) => (
                    <tr key={u.id} className="border-t border-ink-100" data-testid="admin-user">
                      <td className="px-2 py-2">
                        <span className="flex items-center gap-2">
                          <Initial name={u.name} />
                          {u.name}
                        </span>
                      </td>
                      <td className="px-2 text-ink-600">{u.email}</td>
                      <td className="px-2 text-ink-600">{new Date(u.created_at).toLocaleDateString()}</td>
                      <td className="px-2">{u.workspace_count}</td>
                      <td className="px-2">{formatBytes(u.disk_usage_bytes)}</td>
                      <td className="px-2">
                        {u.collaborators.length === 0
                          ? '—'
                          : u.collaborators.map((c) => (
                              <span key={c} className="mr-1 rounded-full bg-ink-100 px-2 py-0.5 text-xs">
                                {c}
                              </span>
                            ))}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </section>
        </>
      )}
      <AIUsageCard />
      <PromoCodesCard confirm={askDelete} />
      <DefaultPagesCard />
      <TestEmailCard />
      {dialog}
    </div>
  );
}
