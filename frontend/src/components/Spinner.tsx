// The centred 32 px spinner shown while a screen's chunk loads or the sign-in is being restored.
export function Spinner() {
  return (
    <div className="flex min-h-screen w-full items-center justify-center" role="status" aria-label="Loading">
      <div className="h-8 w-8 animate-spin rounded-full border-2 border-ink-200 border-t-ink-600" />
    </div>
  );
}
