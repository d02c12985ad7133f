// The panel's wiring in a DOM: sending, rendering, cancelling and the key hint, with the engine replaced.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import { setupI18n } from '../../i18n';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { resetAiStoreForTests, useAiStore } from '../aiStore';
import type { KeyStore } from '../keyStore';
import { AssistantLauncher } from './AssistantLauncher';

const runAssistantTurn = vi.fn();
const executeConfirmedTools = vi.fn();
class RateLimitError extends Error {
  constructor(
    message: string,
    readonly model: string,
    readonly retryAfterSeconds: number | null,
  ) {
    super(message);
  }
}
class ProviderTimeoutError extends Error {
  constructor(readonly seconds: number) {
    super(`no answer within ${seconds} s`);
  }
}
vi.mock('../engine', () => ({
  loadEngine: async () => ({ runAssistantTurn, executeConfirmedTools, RateLimitError, ProviderTimeoutError }),
}));

const keyring: KeyStore = {
  get: async () => ({ ok: true, value: null }),
  set: async () => ({ ok: true, value: null }),
  delete: async () => ({ ok: true, value: null }),
};

function mount() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(
    ['pages', 'w1'],
    [{ id: 'abcd-1234', title: 'Plan', icon: '🗺️', parent_id: null, page_type: 'document' }],
  );
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={['/app']}>
        <AssistantLauncher />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeAll(() => setupI18n());
afterEach(() => cleanup());
beforeEach(() => {
  localStorage.clear();
  resetAiStoreForTests(keyring);
  runAssistantTurn.mockReset();
  executeConfirmedTools.mockReset();
  useWorkspaceStore.setState({ current: { id: 'w1', name: 'W', role: 'owner' } as never });
  useAiStore.setState({ enabled: true, accessMode: 'byok', chatOpen: true, userId: 'u1' });
});

describe('assistant panel', { timeout: 30_000 }, () => {
  it('is absent while the assistant is disabled', () => {
    useAiStore.setState({ enabled: false });
    const { container } = mount();
    expect(container.innerHTML).toBe('');
  });

  it('names its header buttons, and they start a conversation, toggle the history and close the panel', async () => {
    useAiStore.getState().setApiKey('AIza1');
    mount();
    await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    const header = (name: string) => screen.getByRole('button', { name });
    expect(['assistant-new', 'assistant-history', 'assistant-close'].map((id) => screen.getByTestId(id).title)).toEqual(
      ['New conversation', 'Conversation history', 'Close (Ctrl+Shift+A)'],
    );
    fireEvent.click(header('Conversation history'));
    screen.getByTestId('assistant-history-list');
    fireEvent.click(header('Conversation history'));
    expect(screen.queryByTestId('assistant-history-list')).toBeNull();
    fireEvent.click(header('Conversation history'));
    fireEvent.click(header('New conversation'));
    expect(screen.queryByTestId('assistant-history-list')).toBeNull();
    expect(useAiStore.getState().conversations.map((c) => c.workspaceId)).toEqual(['w1']);
    fireEvent.click(header('Close (Ctrl+Shift+A)'));
    expect(useAiStore.getState().chatOpen).toBe(false);
    await screen.findByTestId('assistant-launcher');
  });

  it('asks for a key in own-key mode without one', async () => {
    mount();
    await screen.findByTestId('configure-key', {}, { timeout: 15000 });
    expect(screen.queryByTestId('assistant-input')).toBeNull();
  });

  it('offers the three suggestions on an empty conversation, each only filling the input', async () => {
    useAiStore.getState().setApiKey('AIza1');
    mount();
    const input = (await screen.findByTestId('assistant-input', {}, { timeout: 15000 })) as HTMLTextAreaElement;
    const texts = [
      'Create a project tracker database',
      'Show me all my pages',
      'Create a new page called "Meeting Notes"',
    ];
    for (const text of texts) screen.getByRole('button', { name: text });
    fireEvent.click(screen.getByRole('button', { name: texts[2] }));
    expect(input.value).toBe(texts[2]);
    expect(runAssistantTurn).not.toHaveBeenCalled();
  });

  it('sends a message and shows the reply with a page chip', async () => {
    useAiStore.getState().setApiKey('AIza1');
    runAssistantTurn.mockResolvedValue({
      content: 'Made [[page:abcd-1234]]',
      toolCalls: [{ toolName: 'create_page', args: {}, result: 'ok', success: true }],
    });
    mount();
    const input = await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    fireEvent.change(input, { target: { value: '  make a plan ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    const chip = await waitFor(
      () => {
        const found = document.querySelector('[data-page-id="abcd-1234"]');
        if (!found) throw new Error('no chip');
        return found;
      },
      { timeout: 10_000 },
    );
    expect(chip.textContent).toBe('🗺️ Plan');
    expect(screen.getByTestId('tool-chip').textContent).toContain('Creating page');
    expect(runAssistantTurn.mock.calls[0]![0]).toMatchObject({
      providerId: 'google',
      apiKey: 'AIza1',
      messages: [{ role: 'user', content: 'make a plan' }],
    });
    expect(useAiStore.getState().conversations[0]!.title).toBe('make a plan');
  });

  it('shows tool calls under names of built-in properties as text, and stays usable', async () => {
    useAiStore.getState().setApiKey('AIza1');
    const names = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
    runAssistantTurn.mockResolvedValueOnce({
      content: 'Tried odd tools',
      toolCalls: names.map((toolName) => ({ toolName, args: {}, result: `Unknown tool: ${toolName}`, success: false })),
    });
    runAssistantTurn.mockResolvedValueOnce({ content: 'Still here', toolCalls: [] });
    mount();
    const input = await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    fireEvent.change(input, { target: { value: 'call them' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await screen.findByText('Tried odd tools', {}, { timeout: 10_000 });
    const chips = screen.getAllByTestId('tool-chip').map((chip) => chip.textContent ?? '');
    expect(chips).toHaveLength(4);
    for (const [i, label] of ['  proto  ', 'constructor', 'toString', 'hasOwnProperty'].entries()) {
      expect(chips[i]).toContain(label);
    }
    fireEvent.change(screen.getByTestId('assistant-input'), { target: { value: 'again' } });
    fireEvent.keyDown(screen.getByTestId('assistant-input'), { key: 'Enter' });
    await screen.findByText('Still here', {}, { timeout: 10_000 });
  });

  it('cancels a confirmation without calling the engine again', async () => {
    useAiStore.getState().setApiKey('AIza1');
    runAssistantTurn.mockResolvedValue({
      content: 'Sure?',
      toolCalls: [],
      pendingConfirmation: { toolName: 'delete_page', args: { page_id: 'p' }, description: 'delete', allCalls: [] },
    });
    mount();
    const input = await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    fireEvent.change(input, { target: { value: 'delete it' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.click(await screen.findByTestId('cancel-action'));
    await screen.findByText('Action cancelled. Is there anything else I can help with?');
    expect(screen.queryByTestId('confirm-action')).toBeNull();
    expect(executeConfirmedTools).not.toHaveBeenCalled();
  });

  it('turns a rate limit into the notice', async () => {
    useAiStore.getState().setApiKey('AIza1');
    runAssistantTurn.mockRejectedValue(new RateLimitError('slow down', 'gemini-3.1-flash-lite', 12));
    mount();
    const input = await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    fireEvent.change(input, { target: { value: 'hi' } });
    await act(async () => fireEvent.keyDown(input, { key: 'Enter' }));
    const notice = await screen.findByTestId('rate-limit-notice');
    expect(notice.textContent).toContain('You can retry in ~12s, or');
  });

  it.each<[string, () => unknown, string]>([
    [
      'a provider that never answered',
      () => new ProviderTimeoutError(120),
      '❌ Error: The AI provider did not answer within 120 seconds. Try again, or switch to another model.',
    ],
    ['any other failure', () => new Error('Gemini API error: boom'), '❌ Error: Gemini API error: boom'],
  ])('ends a turn failing with %s in the error text and takes the next message', async (_name, failure, text) => {
    useAiStore.getState().setApiKey('AIza1');
    runAssistantTurn.mockRejectedValueOnce(failure()).mockResolvedValueOnce({ content: 'Back again.', toolCalls: [] });
    mount();
    const input = await screen.findByTestId('assistant-input', {}, { timeout: 15000 });
    fireEvent.change(input, { target: { value: 'hi' } });
    await act(async () => fireEvent.keyDown(input, { key: 'Enter' }));
    expect((await screen.findAllByTestId('assistant-markdown')).at(-1)!.textContent?.trim()).toBe(text);
    await waitFor(() => expect(screen.queryByTestId('assistant-busy')).toBeNull());
    fireEvent.change(input, { target: { value: 'again' } });
    await act(async () => fireEvent.keyDown(input, { key: 'Enter' }));
    await screen.findByText('Back again.');
  });
});
