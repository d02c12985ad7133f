import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../api/client';
import type { Page } from '../api/types';
import { pageRecord } from '../api/testing/records';
import { sendWindowEvent } from '../app/windowEvents';
import { setupI18n } from '../i18n';
import { useLayoutStore } from '../stores/layoutStore';
import { PEEK_SAVE_DELAY_MS, PeekPanel } from './PeekPanel';
import { usePopoverEscape } from './shortcutDispatcher';
import { useState } from 'react';

function Popover({ onClose }: { onClose(): void }) {
  usePopoverEscape(onClose);
  return <div data-testid="popover" />;
}

/** A pop-up as the databases open one, shown until Escape closes it. */
function OpenPopover() {
  const [open, setOpen] = useState(true);
  return open ? <Popover onClose={() => setOpen(false)} /> : null;
}

const doc = (id: string, extra: Partial<Page> = {}): Page => pageRecord(id, { title: `Title ${id}`, ...extra });

function mount(pages: Page[]) {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  for (const p of pages) qc.setQueryData(['page', p.id], p);
  render(
    <QueryClientProvider client={qc}>
      <MemoryRouter>
        <PeekPanel />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

/** Opens page p in the peek panel on a service that answers each save with the changed page. */
function peekWithEchoingSaves() {
  const update = vi
    .spyOn(apiClient, 'updatePage')
    .mockImplementation(async (id, changes) => ({ ...doc(id), ...changes }) as Page);
  mount([doc('p')]);
  act(() => useLayoutStore.getState().openPeek('p'));
  return update;
}

beforeAll(() => setupI18n());
afterEach(() => {
  cleanup();
  act(() => useLayoutStore.getState().closePeek());
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('PeekPanel', { timeout: 30_000 }, () => {
  it('merges edits made within 600 ms into one save', async () => {
    vi.useFakeTimers();
    const update = peekWithEchoingSaves();
    fireEvent.change(screen.getByTestId('peek-title'), { target: { value: 'New' } });
    await act(() => vi.advanceTimersByTimeAsync(PEEK_SAVE_DELAY_MS - 100));
    fireEvent.click(screen.getByTestId('icon-picker-trigger'));
    fireEvent.click(screen.getAllByTestId('emoji')[0]);
    expect(screen.getByTestId('peek-status').textContent).toBe('Saving…');
    await act(() => vi.advanceTimersByTimeAsync(PEEK_SAVE_DELAY_MS));
    expect(update).toHaveBeenCalledTimes(1);
    expect(update).toHaveBeenCalledWith('p', { title: 'New', icon: '😀' });
    expect(screen.getByTestId('peek-status').textContent).toBe('Saved');
  });

  it('shows a locked page read-only and switches pages on a peek-page event', () => {
    const update = vi.spyOn(apiClient, 'updatePage');
    mount([doc('locked', { locked_by: 'someone' }), doc('other')]);
    act(() => useLayoutStore.getState().openPeek('locked'));
    expect(screen.queryByTestId('peek-title')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Title locked' })).toBeTruthy();
    expect(update).not.toHaveBeenCalled();
    act(() => sendWindowEvent('peek-page', { pageId: 'other' }));
    expect((screen.getByTestId('peek-title') as HTMLInputElement).value).toBe('Title other');
    expect(screen.getByTestId('peek-panel')).toBeTruthy();
  });

  it('sends a title typed just before Escape instead of dropping it', async () => {
    vi.useFakeTimers();
    const update = peekWithEchoingSaves();
    fireEvent.change(screen.getByTestId('peek-title'), { target: { value: 'Typed late' } });
    await act(() => vi.advanceTimersByTimeAsync(100));
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(screen.queryByTestId('peek-panel')).toBeNull();
    expect(update).toHaveBeenCalledTimes(1);
    expect(update).toHaveBeenCalledWith('p', { title: 'Typed late' });
  });

  it('leaves Escape to a pop-up open in its page, and closes on the next one', async () => {
    vi.useFakeTimers();
    peekWithEchoingSaves();
    render(<OpenPopover />);
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(screen.queryByTestId('popover')).toBeNull();
    expect(screen.getByTestId('peek-panel')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(screen.queryByTestId('peek-panel')).toBeNull();
  });

  it('shows the stored body in the editor, editable unless the page is locked', () => {
    const body = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Stored body text' }] }],
    };
    mount([doc('open', { content: body }), doc('locked', { content: body, locked_by: 'someone' })]);
    act(() => useLayoutStore.getState().openPeek('open'));
    const editor = () => screen.getByTestId('peek-editor').querySelector('.ProseMirror') as HTMLElement;
    expect(editor().textContent).toBe('Stored body text');
    expect(editor().getAttribute('contenteditable')).toBe('true');
    act(() => sendWindowEvent('peek-page', { pageId: 'locked' }));
    expect(editor().textContent).toBe('Stored body text');
    expect(editor().getAttribute('contenteditable')).toBe('false');
  });
});
