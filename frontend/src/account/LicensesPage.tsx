// The open-source notices bundled with the application (fixed English texts).
import { useEffect, useMemo, useState } from 'react';
import { Link } from 'react-router-dom';
import { filterNotices, packageCount } from './notices';

const NOTICES_PATH = '/third-party-notices.txt';

type Load = { state: 'loading' } | { state: 'failed' } | { state: 'loaded'; text: string };

export default function LicensesPage() {
  const [load, setLoad] = useState<Load>({ state: 'loading' });
  const [filter, setFilter] = useState('');

  useEffect(() => {
    const abort = new AbortController();
    fetch(NOTICES_PATH, { signal: abort.signal })
      .then(async (r) => {
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        setLoad({ state: 'loaded', text: await r.text() });
      })
      .catch(() => {
        if (!abort.signal.aborted) setLoad({ state: 'failed' });
      });
    return () => abort.abort();
  }, []);

  const text = load.state === 'loaded' ? load.text : '';
  const count = useMemo(() => packageCount(text), [text]);
  const shown = useMemo(() => filterNotices(text, filter), [text, filter]);
  const link = (
    <a href={NOTICES_PATH} className="text-indigo-600 hover:underline">
      {NOTICES_PATH}
    </a>
  );

  return (
    <div className="mx-auto max-w-3xl px-6 py-10">
      <Link to="/app" className="text-sm text-indigo-600 hover:underline">
        ← Back to Ombry
      </Link>
      <h1 className="mt-4 text-2xl font-semibold text-ink-900">Open source notices</h1>
      <p className="mt-2 text-sm text-ink-600">
        Ombry is built with the help of many open source projects. We are grateful to their authors and maintainers.
        Each project below remains under its own license, reproduced in full where the project bundles a license file.
        {count !== null && ` A total of ${count} packages are included across our applications.`}
      </p>
      <input
        type="search"
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        placeholder="Filter by package name or license..."
        className="mt-5 w-full rounded-lg border border-ink-200 bg-white px-3 py-2 text-sm outline-none focus:border-indigo-400"
      />
      <div className="mt-4">
        {load.state === 'loading' && <p className="text-sm text-ink-500">Loading notices...</p>}
        {load.state === 'failed' && (
          <p className="text-sm text-ink-600">
            We could not load the third party notices right now. Please try again later, or view them directly at {link}
            .
          </p>
        )}
        {load.state === 'loaded' &&
          (shown === '' ? (
            <p className="text-sm text-ink-500">No packages match your filter.</p>
          ) : (
            <pre className="custom-scroll max-h-[60vh] overflow-auto whitespace-pre-wrap rounded-lg border border-ink-150 bg-white p-4 text-xs text-ink-700">
              {shown}
            </pre>
          ))}
      </div>
      <p className="mt-6 text-sm text-ink-600">You can also download the full notices as a text file: {link}</p>
    </div>
  );
}
