// The document schema with stand-in types for what a page holds beyond it (unknown names, and
// attributes its types do not declare), for reading and writing a page's content outside an
// editor without leaving any of it out.
import { getSchema, type JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { documentExtensions, extensionNames } from './extensions';
import { StandIns } from './nodes/standIns';

let known: Schema | null = null;

/** The document schema as this client knows it. */
export const knownSchema = (): Schema => (known ??= getSchema(documentExtensions()));

/** The document schema with stand-in types for the names and attributes gathered in `standIns`. */
export function schemaWithStandIns(standIns: StandIns): Schema {
  if (standIns.version === 0) return knownSchema();
  const base = documentExtensions();
  return getSchema([...base, ...standIns.extensions(new Set(extensionNames(base)))]);
}

/** The document schema that holds every part of `content`. */
export function schemaForContent(content: JSONContent): Schema {
  const standIns = new StandIns(knownSchema());
  standIns.addJson(content);
  return schemaWithStandIns(standIns);
}
