// The three help tools: reference texts handed to the model whole.
import { CHART_HELP, CONTENT_FORMAT_HELP, DATABASE_HELP } from '../referenceTexts';
import type { ToolExecutor } from './executors';
import { ok } from './toolRules';

const always = (reference: string): ToolExecutor => ({ run: async () => ok(reference) });

export const HELP_TOOL_EXECUTORS: Record<string, ToolExecutor> = {
  get_content_format_help: always(CONTENT_FORMAT_HELP),
  get_database_help: always(DATABASE_HELP),
  get_chart_help: always(CHART_HELP),
};
