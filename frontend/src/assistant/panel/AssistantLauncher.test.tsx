// A chat panel that fails while drawing leaves the screen beside it in place and can be closed.
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setupI18n } from '../../i18n';
import { useAiStore } from '../aiStore';
import { AssistantLauncher } from './AssistantLauncher';

vi.mock('./AssistantPanel', () => ({
  default: function BrokenPanel(): never {
    throw new Error('the panel broke');
  },
}));

beforeAll(() => setupI18n());
afterEach(() => cleanup());

it('shows the short message in place of a failing panel, keeps the page, and closes to the launcher', async () => {
  const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
  useAiStore.setState({ enabled: true, chatOpen: true });
  render(
    <div>
      <main>Page body</main>
      <AssistantLauncher />
    </div>,
  );
  const failed = await screen.findByTestId('failed-part', {}, { timeout: 10_000 });
  expect(failed.getAttribute('data-part')).toBe('assistant');
  expect(screen.getByText('Page body')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(await screen.findByTestId('assistant-launcher')).toBeTruthy();
  expect(useAiStore.getState().chatOpen).toBe(false);
  quiet.mockRestore();
});
