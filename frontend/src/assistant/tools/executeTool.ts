// Runs one tool call the model asked for. Never throws: every failure is an outcome whose text
// goes back to the model.
import { assistantApi } from '../assistantApi';
import type { AssistantContext, ToolOutcome } from '../types';
import { DATABASE_TOOL_EXECUTORS } from './databaseTools';
import type { ToolExecutor } from './executors';
import { HELP_TOOL_EXECUTORS } from './helpTools';
import { PAGE_TOOL_EXECUTORS } from './pageTools';
import { toolDefinition } from './toolTable';
import { fail, firstMissing, missing, type ToolArgs } from './toolRules';

// Keyed by the name the model sends: a Map, so that no name finds something it was not given.
const EXECUTORS: ReadonlyMap<string, ToolExecutor> = new Map(
  Object.entries({ ...PAGE_TOOL_EXECUTORS, ...HELP_TOOL_EXECUTORS, ...DATABASE_TOOL_EXECUTORS }),
);

export async function executeTool(name: string, args: ToolArgs, ctx: AssistantContext): Promise<ToolOutcome> {
  const definition = toolDefinition(name);
  const executor = definition ? EXECUTORS.get(name) : undefined;
  if (!definition || !executor) return fail(`Unknown tool: ${name}`);
  const given: ToolArgs = typeof args === 'object' && args !== null && !Array.isArray(args) ? args : {};
  const absent = firstMissing(given, executor.check ?? definition.parameters.required ?? []);
  if (absent) return missing(absent);
  try {
    return await executor.run(given, ctx, await assistantApi(ctx.api));
  } catch (error) {
    const message = error instanceof Error && error.message ? error.message : 'Unknown error';
    return fail(`Tool "${name}" failed: ${message}`);
  }
}
