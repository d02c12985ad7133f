import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../api/client';
import type { Page } from '../../api/types';
import { pageRecord } from '../../api/testing/records';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { CellDisplay } from './CellDisplay';
import { CellEditor } from './CellEditor';
import { DatabaseCell } from './DatabaseCell';
import type { CellProperty } from './cellValues';

const page = (id: string, title: string, page_type: Page['page_type'] = 'document'): Page =>
  pageRecord(id, { title, page_type });
const property = (type: string, config: Record<string, unknown> = {}): CellProperty => ({
  id: 'p',
  name: 'P',
  type,
  config,
});
const OPTIONS = {
  options: [
    { id: 'a', label: 'Alpha', color: 'red' },
    { id: 'b', label: 'Beta', color: 'blue' },
  ],
};

function renderWithQueries(ui: JSX.Element) {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={qc}>{ui}</QueryClientProvider>);
}

function editor(type: string, value: unknown, config: Record<string, unknown> = {}) {
  const onChange = vi.fn();
  const onStopEditing = vi.fn();
  renderWithQueries(
    <CellEditor
      property={property(type, config)}
      value={value}
      onChange={onChange}
      onStopEditing={onStopEditing}
      databasePageId="db-page"
    />,
  );
  return { onChange, onStopEditing };
}

beforeAll(() => {
  useWorkspaceStore.setState({ current: { id: 'w', name: 'Team', role: 'owner' } });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('CellDisplay', () => {
  it('links only web addresses, in a new window without opener or referrer', () => {
    const { container, rerender } = render(<CellDisplay property={property('url')} value="https://example.com/x" />);
    const link = container.querySelector('a')!;
    expect([link.getAttribute('href'), link.target, link.rel]).toEqual([
      'https://example.com/x',
      '_blank',
      'noopener noreferrer',
    ]);
    rerender(<CellDisplay property={property('url')} value="javascript:alert(1)" />);
    expect(container.querySelector('a')).toBeNull();
    expect(container.textContent).toBe('javascript:alert(1)');
  });

  it.each<[string, unknown, Record<string, unknown>, string]>([
    ['formula', 2.5, {}, '2.50'],
    ['formula', 'text', {}, 'text'],
    ['number', 1234.5, { format: 'currency' }, '$1,234.50'],
    ['select', 'Beta', OPTIONS, 'Beta'],
    ['select', 'gone', OPTIONS, ''],
    ['multi_select', ['b', 'x', 'a'], OPTIONS, 'BetaAlpha'],
    ['email', 'a@b.c', {}, 'a@b.c'],
    ['rating', 4, {}, '4'],
    ['text', '', {}, ''],
  ])('%s %j shows %j', (type, value, config, text) => {
    const { container } = render(<CellDisplay property={property(type, config)} value={value} />);
    expect(container.textContent).toBe(text);
  });

  it('shows a checkbox for any value, ticked when truthy', () => {
    const { rerender } = render(<CellDisplay property={property('checkbox')} value={null} />);
    expect(screen.getByRole('checkbox').getAttribute('aria-checked')).toBe('false');
    rerender(<CellDisplay property={property('checkbox')} value="yes" />);
    expect(screen.getByRole('checkbox').getAttribute('aria-checked')).toBe('true');
  });
});

describe('page chips', () => {
  it('say when their page cannot be loaded, and open the peek panel on click', async () => {
    vi.spyOn(apiClient, 'getPage').mockImplementation((id: string) =>
      id === 'ok' ? Promise.resolve(page('ok', 'Roadmap')) : Promise.reject(new Error('Not found')),
    );
    const peeked = vi.fn();
    window.addEventListener('peek-page', peeked);
    renderWithQueries(<CellDisplay property={property('page')} value={['ok', 'gone']} />);
    expect(screen.getAllByText('Loading…')).toHaveLength(2);
    await screen.findByText('Roadmap');
    await screen.findByText('Page unavailable');
    fireEvent.click(screen.getByText('Roadmap'));
    expect(peeked.mock.calls[0][0].detail).toEqual({ pageId: 'ok' });
    window.removeEventListener('peek-page', peeked);
  });
});

describe('CellEditor', () => {
  it('commits text once on Enter and nothing on Escape', () => {
    const entered = editor('text', 'old');
    const area = screen.getByRole('textbox') as HTMLTextAreaElement;
    expect(document.activeElement).toBe(area);
    fireEvent.change(area, { target: { value: '' } });
    fireEvent.keyDown(area, { key: 'Enter' });
    fireEvent.blur(area);
    expect(entered.onChange.mock.calls).toEqual([[null]]);
    expect(entered.onStopEditing).toHaveBeenCalledTimes(1);
    cleanup();

    const escaped = editor('email', 'a@b.c');
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    fireEvent.blur(screen.getByRole('textbox'));
    expect(escaped.onChange).not.toHaveBeenCalled();
    expect(escaped.onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('stores null, not 0, when a number is cleared', () => {
    const { onChange } = editor('number', 12);
    const input = screen.getByRole('spinbutton') as HTMLInputElement;
    expect(input.value).toBe('12');
    fireEvent.change(input, { target: { value: '' } });
    fireEvent.blur(input);
    expect(onChange.mock.calls).toEqual([[null]]);
  });

  // Values another client stored, which each editor can show only as text or not at all: opening
  // the editor and leaving it must keep them as they are.
  it.each([
    ['text', 42, 'blur'],
    ['text', ['a', 'b'], 'Enter'],
    ['text', { nested: { keep: true } }, 'blur'],
    ['phone', 4930123456, 'Enter'],
    ['url', 7, 'blur'],
    ['number', '12', 'blur'],
    ['number', '12 kg', 'blur'],
    ['number', 'Infinity', 'Enter'],
    ['number', { amount: 3 }, 'blur'],
    ['date', { start: '2024-03-05T10:00:00Z', end: '2024-03-07', time_zone: 'Europe/Berlin' }, 'blur'],
    ['date', { start: '2024-03-05', end: '2024-03-09' }, 'Enter'],
    ['date', '2024-03-05', 'Escape'],
    ['date', { start: '2024-02-30' }, 'blur'],
    ['date', 'next Tuesday', 'Escape'],
    ['date', { start: 5 }, 'blur'],
  ])('an unchanged %s editor over %j, left by %s, commits nothing', (type, value, how) => {
    const { onChange, onStopEditing } = editor(type, value);
    const field = document.querySelector('input, textarea') as HTMLInputElement;
    if (how === 'blur') fireEvent.blur(field);
    else fireEvent.keyDown(field, { key: how });
    fireEvent.blur(field);
    expect(onChange).not.toHaveBeenCalled();
    expect(onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('commits a text typed over a number, and a cleared date as null', () => {
    const text = editor('text', 42);
    const area = screen.getByRole('textbox') as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: '43' } });
    fireEvent.blur(area);
    expect(text.onChange.mock.calls).toEqual([['43']]);
    cleanup();

    const date = editor('date', { start: '2024-03-05', end: '2024-03-09' });
    const input = document.querySelector('input[type="date"]') as HTMLInputElement;
    fireEvent.change(input, { target: { value: '' } });
    fireEvent.blur(input);
    expect(date.onChange.mock.calls).toEqual([[null]]);
  });

  it('commits a date as its day on Escape too', () => {
    const { onChange, onStopEditing } = editor('date', { start: '2024-03-05T10:00:00.000Z' });
    const input = document.querySelector('input[type="date"]') as HTMLInputElement;
    expect(input.value).toBe('2024-03-05');
    fireEvent.change(input, { target: { value: '2024-04-01' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onChange.mock.calls).toEqual([[{ start: '2024-04-01' }]]);
    expect(onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('clears a select by clicking its chosen option, held as a label', () => {
    const { onChange, onStopEditing } = editor('select', 'Alpha', OPTIONS);
    fireEvent.click(screen.getByRole('option', { name: 'Alpha' }));
    expect(onChange.mock.calls).toEqual([[null]]);
    expect(onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('keeps a multi-select open until Done and stores null when the last option is unticked', () => {
    const { onChange, onStopEditing } = editor('multi_select', ['a'], OPTIONS);
    fireEvent.click(screen.getByRole('option', { name: 'Beta' }));
    fireEvent.click(screen.getByRole('option', { name: 'Alpha' }));
    fireEvent.click(screen.getByRole('option', { name: 'Beta' }));
    expect(onChange.mock.calls).toEqual([[['a', 'b']], [['b']], [null]]);
    expect(onStopEditing).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('says so when a select has no options', () => {
    editor('select', null, {});
    expect(screen.getByText('No options configured. Edit the property to add options.')).toBeTruthy();
  });

  it('never edits a formula', () => {
    render(
      <DatabaseCell
        property={property('formula')}
        value={1 / 3}
        editing
        onChange={() => {}}
        onStopEditing={() => {}}
      />,
    );
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByText('0.33')).toBeTruthy();
  });
});

describe('PagePicker', () => {
  const pages = [page('p1', 'Roadmap'), page('p2', 'Retro'), page('db', 'Tasks', 'database'), page('p3', '')];

  it('links the first match on Enter, leaves linked pages out and removes the last link as null', async () => {
    vi.spyOn(apiClient, 'listPages').mockResolvedValue(pages);
    vi.spyOn(apiClient, 'getPage').mockImplementation((id: string) =>
      id === 'p1' ? Promise.resolve(pages[0]) : Promise.reject(new Error('gone')),
    );
    const { onChange, onStopEditing } = editor('page', 'p1');
    await screen.findByText('Retro');
    expect(screen.queryByRole('button', { name: 'Tasks' })).toBeNull();
    expect(screen.queryByRole('button', { name: /^Roadmap/ })).toBeNull();
    const search = screen.getByPlaceholderText('Search or create page…');
    expect(document.activeElement).toBe(search);
    fireEvent.change(search, { target: { value: 'UNTI' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(onChange.mock.calls.at(-1)).toEqual([['p1', 'p3']]);
    expect((search as HTMLInputElement).value).toBe('');
    await screen.findByText('?');
    fireEvent.click(screen.getByRole('button', { name: 'Remove Roadmap' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove ?' }));
    expect(onChange.mock.calls.at(-1)).toEqual([null]);
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(onStopEditing).toHaveBeenCalledTimes(1);
  });

  it('creates a page under the database once per click and stays open when creation fails', async () => {
    vi.spyOn(apiClient, 'listPages').mockResolvedValue([]);
    vi.spyOn(apiClient, 'getPage').mockResolvedValue(page('new', 'Ideas'));
    let finish!: (p: Page) => void;
    const create = vi
      .spyOn(apiClient, 'createPage')
      .mockImplementation(() => new Promise<Page>((resolve) => (finish = resolve)));
    const { onChange } = editor('page', null);
    fireEvent.change(screen.getByPlaceholderText('Search or create page…'), { target: { value: 'Ideas' } });
    const button = screen.getByRole('button', { name: /Create "Ideas"/ });
    expect(button.textContent).toContain('child of database');
    fireEvent.click(button);
    fireEvent.click(button);
    expect(create).toHaveBeenCalledTimes(1);
    expect(create).toHaveBeenCalledWith('w', { title: 'Ideas', parent_id: 'db-page' });
    await act(async () => finish(page('new', 'Ideas')));
    expect(onChange.mock.calls.at(-1)).toEqual([['new']]);

    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    create.mockRejectedValueOnce(new Error('offline'));
    fireEvent.click(screen.getByRole('button', { name: /Create new page/ }));
    await waitFor(() => expect(logged).toHaveBeenCalledWith('Failed to create page:', expect.any(Error)));
    expect(create).toHaveBeenLastCalledWith('w', { title: 'Untitled', parent_id: 'db-page' });
    expect(screen.getByPlaceholderText('Search or create page…')).toBeTruthy();
  });
});
