import { useEffect, useState } from 'react';
import { invoke, isDesktop } from './native/bridge';

// First screen until the application shell lands: proves the bridge end to end.
export default function App() {
  const [greeting, setGreeting] = useState<string>('');
  const [error, setError] = useState<string>('');

  useEffect(() => {
    if (!isDesktop()) return;
    invoke<string>('greet', { name: 'World' }).then(setGreeting, (e: Error) => setError(e.message));
  }, []);

  return (
    <main className="flex min-h-screen items-center justify-center">
      <div className="text-center">
        <h1 className="text-2xl font-semibold">Ombry</h1>
        <p id="greeting" className="mt-2 text-ink-600">
          {greeting || error}
        </p>
      </div>
    </main>
  );
}
