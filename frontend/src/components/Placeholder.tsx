// Stands in for a screen that is not built yet, and says so.
export function Placeholder({ screen }: { screen: string }) {
  return (
    <div className="flex min-h-[60vh] items-center justify-center p-8" data-testid="placeholder" data-screen={screen}>
      <div className="max-w-md rounded-xl border border-dashed border-ink-300 p-6 text-center">
        <h1 className="text-lg font-semibold text-ink-800">{screen}</h1>
        <p className="mt-2 text-sm text-ink-500">This screen is not available in this build yet.</p>
      </div>
    </div>
  );
}
