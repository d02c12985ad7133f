// Stand-in for outgoing mail: messages are appended to outbox.log in the data directory.
import fs from "node:fs";
import path from "node:path";
import { newId } from "./util.js";

export interface OutboxMessage {
  id: string;
  to: string;
  subject: string;
  body: string;
  created_at: string;
}

export class Outbox {
  private readonly file: string;
  private recent: OutboxMessage[] = [];

  constructor(dataDir: string) {
    this.file = path.join(dataDir, "outbox.log");
  }

  send(to: string, subject: string, body: string, now: Date): OutboxMessage {
    const message: OutboxMessage = { id: newId(), to, subject, body, created_at: now.toISOString() };
    fs.appendFileSync(this.file, JSON.stringify(message) + "\n", { mode: 0o600 });
    this.recent.push(message);
    if (this.recent.length > 500) this.recent.shift();
    return message;
  }

  messages(): OutboxMessage[] {
    return [...this.recent];
  }

  clear(): void {
    this.recent = [];
    fs.rmSync(this.file, { force: true });
  }
}
