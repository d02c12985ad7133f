// Test support: writes a scripted-assistant file for the development service (AI_SCRIPT_FILE).
import fs from 'node:fs';
import path from 'node:path';

export function writeAssistantScript(dir, script) {
  const file = path.join(dir, 'assistant-script.json');
  fs.writeFileSync(file, JSON.stringify(script));
  return file;
}
