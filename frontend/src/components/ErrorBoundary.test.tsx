// A part of the screen that throws shows its short message; everything beside it stays.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { changeLanguage, setupI18n } from '../i18n';
import { ErrorBoundary } from './ErrorBoundary';

let broken = true;
function Fragile({ label }: { label: string }) {
  if (broken) throw new Error(`${label} broke`);
  return <p>{label} works</p>;
}

beforeAll(() => setupI18n());
afterEach(() => {
  cleanup();
  broken = true;
  void changeLanguage('en');
});

function screenWith(resetKey: string) {
  return (
    <div>
      <nav>Sidebar stays</nav>
      <ErrorBoundary part="editor" resetKey={resetKey}>
        <Fragile label="Editor" />
      </ErrorBoundary>
      <ErrorBoundary part="database">
        <p>Database shown</p>
      </ErrorBoundary>
    </div>
  );
}

describe('ErrorBoundary', () => {
  it.each([
    ['en', 'This part of the screen could not be shown.', 'Try again'],
    ['fr', "Cette partie de l'écran n'a pas pu être affichée.", 'Réessayer'],
  ])('keeps the rest of the screen and says so in %s', async (lng, message, retry) => {
    await changeLanguage(lng as 'en' | 'fr');
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(screenWith('page-1'));
    expect(screen.getByText('Sidebar stays')).toBeTruthy();
    expect(screen.getByText('Database shown')).toBeTruthy();
    const failed = screen.getByTestId('failed-part');
    expect(failed.getAttribute('data-part')).toBe('editor');
    expect(failed.textContent).toContain(message);
    expect(screen.getByRole('button', { name: retry })).toBeTruthy();
    expect(quiet).toHaveBeenCalledWith('The editor failed:', expect.any(Error), expect.anything());
    quiet.mockRestore();
  });

  it('shows the part again on "Try again" and when its key changes', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rerender } = render(screenWith('page-1'));
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText('Editor works')).toBeTruthy();

    broken = true;
    rerender(screenWith('page-1'));
    expect(screen.getByTestId('failed-part')).toBeTruthy();
    broken = false;
    rerender(screenWith('page-2'));
    expect(screen.getByText('Editor works')).toBeTruthy();
    expect(screen.queryByTestId('failed-part')).toBeNull();
    quiet.mockRestore();
  });
});
