// The executors of the database tools, keyed by tool name; executeTool reads them from here.
export { DATABASE_TOOL_EXECUTORS } from './databaseExecutors';
