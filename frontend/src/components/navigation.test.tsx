import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../api/client';
import type { Page } from '../api/types';
import { pageRecord } from '../api/testing/records';
import { setupI18n } from '../i18n';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { Breadcrumbs } from './Breadcrumbs';
import { IconPicker } from './iconPicker/IconPicker';
import { addRecentPage } from './search/recentPages';
import { SearchPalette } from './search/SearchPalette';

const page = (id: string, parent_id: string | null, title = id, icon = ''): Page =>
  pageRecord(id, { parent_id, title, icon });

function Where() {
  return <span data-testid="where">{useLocation().pathname}</span>;
}

function renderAt(path: string, ui: JSX.Element, seed?: (qc: QueryClient) => void) {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  seed?.(qc);
  return render(
    <QueryClientProvider client={qc}>
      <MemoryRouter initialEntries={[path]}>
        {ui}
        <Routes>
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeAll(() => {
  setupI18n();
  useWorkspaceStore.setState({ current: { id: 'w', name: 'Team', role: 'owner' } });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('Breadcrumbs', () => {
  const chain = [
    page('l1', null, 'One'),
    page('l2', 'l1', 'Two'),
    page('l3', 'l2', 'Three', '📄'),
    page('l4', 'l3', 'Four'),
    page('l5', 'l4', ''),
  ];
  const seed = (open: Page, list: Page[]) => (qc: QueryClient) => {
    qc.setQueryData(['page', open.id], open);
    qc.setQueryData(['pages', 'w'], list);
  };
  const items = () =>
    Array.from(screen.getByTestId('breadcrumbs').querySelectorAll('a, span[aria-current], span.px-1')).map(
      (e) => e.textContent,
    );

  it('collapses a page five levels deep to the top ancestor, an ellipsis and the last three', () => {
    renderAt('/app/page/l5', <Breadcrumbs />, seed(chain[4], chain));
    expect(items()).toEqual(['Team', 'One', '…', '📄 Three', 'Four', 'Untitled']);
    expect(screen.getByText('Untitled').closest('a')).toBeNull();
  });

  it('shows only the page when its parent is missing, and "Home" with the route names elsewhere', () => {
    renderAt('/app/page/x', <Breadcrumbs />, seed(page('x', 'gone', 'Lonely'), []));
    expect(items()).toEqual(['Team', 'Lonely']);
    cleanup();
    renderAt('/app/files', <Breadcrumbs />);
    expect(items()).toEqual(['Home', 'Files']);
    expect(screen.getByText('Home').closest('a')?.getAttribute('href')).toBe('/app');
    cleanup();
    renderAt('/app', <Breadcrumbs />);
    expect(items()).toEqual(['Home']);
    expect(screen.getByText('Home').closest('a')).toBeNull();
    cleanup();
    renderAt('/app/elsewhere', <Breadcrumbs />);
    expect(screen.queryByTestId('breadcrumbs')).toBeNull();
  });
});

describe('SearchPalette', () => {
  it('shows recent pages, asks for two characters, searches and opens with Enter', async () => {
    addRecentPage({ id: 'r1', title: 'Recent one', icon: '' });
    const search = vi
      .spyOn(apiClient, 'searchPages')
      .mockResolvedValue([{ id: 'hit', title: 'Found it', icon: '⭐', headline: '' }]);
    const onClose = vi.fn();
    renderAt('/app', <SearchPalette isOpen onClose={onClose} />);
    expect(screen.getByText('Recent one')).toBeTruthy();
    const input = screen.getByTestId('search-input');
    fireEvent.change(input, { target: { value: 'f' } });
    expect(screen.getByText('Type at least 2 characters to search')).toBeTruthy();
    expect(screen.queryByText('Recent one')).toBeNull();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: 'fo' } });
    await screen.findByText('Found it');
    expect(search).toHaveBeenCalledWith('w', 'fo');
    expect(screen.getByText('1 result')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(screen.getByTestId('where').textContent).toBe('/app/page/hit');
    expect(onClose).toHaveBeenCalled();
  });

  it('closes on Escape and tells when nothing was found', async () => {
    vi.spyOn(apiClient, 'searchPages').mockResolvedValue([]);
    const onClose = vi.fn();
    renderAt('/app', <SearchPalette isOpen onClose={onClose} />);
    fireEvent.change(screen.getByTestId('search-input'), { target: { value: 'zz' } });
    await screen.findByText('No pages found for "zz"');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('IconPicker', () => {
  it('searches by keyword, records the choice and removes the icon', () => {
    const onSelect = vi.fn();
    const { rerender } = render(<IconPicker current="" onSelect={onSelect} />);
    fireEvent.click(screen.getByTitle('Add icon'));
    fireEvent.change(screen.getByPlaceholderText('Search emoji…'), { target: { value: 'cat' } });
    fireEvent.click(screen.getByText('🐱'));
    expect(onSelect).toHaveBeenLastCalledWith('🐱');
    expect(JSON.parse(localStorage.getItem('ombry-recent-emojis')!)).toEqual(['🐱']);
    rerender(<IconPicker current="🐱" onSelect={onSelect} />);
    fireEvent.click(screen.getByTitle('Change icon'));
    act(() => fireEvent.click(screen.getByText('Remove icon')));
    expect(onSelect).toHaveBeenLastCalledWith('');
    rerender(<IconPicker current="" editable={false} onSelect={onSelect} />);
    expect(screen.queryByRole('button')).toBeNull();
  });
});
