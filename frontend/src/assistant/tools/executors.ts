// The shape of one tool's executor in the executor table that executeTool reads.
import type { AssistantApi } from '../assistantApi';
import type { AssistantContext, ToolOutcome } from '../types';
import type { ToolArgs } from './toolRules';

export interface ToolExecutor {
  /**
   * Parameters that executeTool checks for presence before running, in this order; the tool
   * definition's `required` list when absent. A tool with checks of its own texts lists fewer.
   */
  check?: readonly string[];
  run(args: ToolArgs, ctx: AssistantContext, api: AssistantApi): Promise<ToolOutcome>;
}
