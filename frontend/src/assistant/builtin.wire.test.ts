// A whole turn in the built-in mode, through the real development service and its scripted model.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ServerApiClient } from '../api/serverApiClient';
import { ownerContext } from './testing/ownerContext';
import { saveTokens } from '../api/tokens';
import { freePort, removeDir, startDevService, tempDir } from '../offline/testing/nodeHarness.mjs';
import { devserviceBuilt, signUp } from '../editor/testing/collabHarness.mjs';
import { writeAssistantScript } from './testing/serviceScript.mjs';
import { configureProviders } from './providers';
import { RateLimitError } from './rateLimit';
import { runAssistantTurn, testAiConnection } from './turns';
import type { AssistantContext } from './types';

const built = devserviceBuilt();

describe.skipIf(!built)('the built-in assistant against the development service', { timeout: 45_000 }, () => {
  let dataDir: string;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let api: ServerApiClient;
  let ctx: AssistantContext;

  beforeAll(async () => {
    dataDir = tempDir('ombry-builtin-');
    const script = writeAssistantScript(dataDir, {
      model: 'dev-scripted',
      replies: [
        { match: 'plan', tool_calls: [{ name: 'create_page', arguments: { title: '🚀 Launch plan', icon: '🚀' } }] },
        { after_tool: 'create_page', content: 'Created your plan.' },
        { match: 'busy', error: 'provider_rate_limited', status: 429 },
        { content: 'OK' },
      ],
    });
    const port = await freePort();
    service = await startDevService(dataDir, port, { AI_SCRIPT_FILE: script });
    const account = await signUp(service.baseUrl, 'builtin@example.com', 'Ada');
    saveTokens({ access_token: account.token, refresh_token: account.refresh, expires_in: 3600 });
    api = new ServerApiClient(service.baseUrl);
    configureProviders({ serviceClient: api });
    ctx = ownerContext(account.workspaceId, api);
  }, 90_000);
  afterAll(async () => {
    await service?.stop();
    removeDir(dataDir);
  }, 30_000);

  const turn = (content: string) =>
    runAssistantTurn({
      messages: [{ role: 'user', content }],
      providerId: 'builtin',
      model: 'dev-scripted',
      apiKey: '',
      ctx,
      confirmDestructive: true,
    });

  it('refuses a turn before consent with the service text', async () => {
    await expect(turn('hello')).rejects.toThrow('AI consent required');
  });

  it('runs a tool round and answers, with the tool acting on the service', async () => {
    await api.recordAIConsent();
    const result = await turn('make a launch plan');
    expect(result.content).toBe('Created your plan.');
    expect(result.toolCalls).toMatchObject([{ toolName: 'create_page', success: true }]);
    const pages = await api.listPages(ctx.workspaceId);
    expect(pages.filter((p) => p.title === 'Launch plan')).toHaveLength(1);
    expect((await api.getAIUsage()).daily.used).toBe(2);
  });

  it('maps the provider rate limit to a notice of 60 seconds', async () => {
    const error = await turn('are you busy?').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RateLimitError);
    expect(error).toMatchObject({
      message: 'Provider rate limit exceeded',
      model: 'dev-scripted',
      retryAfterSeconds: 60,
    });
  });

  it('passes the connection test', async () => {
    expect(await testAiConnection('builtin', '', 'dev-scripted')).toEqual({ success: true });
  });
});
