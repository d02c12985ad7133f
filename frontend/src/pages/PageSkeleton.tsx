// Placeholder of the page view while the page loads.
export function PageSkeleton() {
  const bar = 'animate-pulse rounded bg-ink-100';
  return (
    <div data-testid="page-skeleton">
      <div className="flex h-12 items-center justify-between border-b border-ink-100 px-4">
        <div className={`${bar} h-4 w-40`} />
        <div className="flex gap-2">
          {[48, 32, 32, 56, 64].map((w, i) => (
            <div key={i} className={`${bar} h-7`} style={{ width: w }} />
          ))}
        </div>
      </div>
      <div className="mx-auto max-w-[720px] px-6 pt-16">
        <div className={`${bar} mb-4 h-12 w-12`} />
        <div className={`${bar} mb-8 h-9 w-2/3`} />
        <div className={`${bar} mb-3 h-4 w-full`} />
        <div className={`${bar} mb-3 h-4 w-5/6`} />
        <div className={`${bar} h-4 w-3/5`} />
      </div>
    </div>
  );
}
