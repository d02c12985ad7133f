// The executors of the database tools, keyed by tool name; executeTool reads them from here.
import type { ToolExecutor } from './executors';

export const DATABASE_TOOL_EXECUTORS: Record<string, ToolExecutor> = {};
