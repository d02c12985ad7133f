export function writeAssistantScript(
  dir: string,
  script: { model?: string; replies: Array<Record<string, unknown>> },
): string;
