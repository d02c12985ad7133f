// Lookups of names that come from outside (a model's tool name, a stored mark type, an option's
// colour, a service field) in the program's own tables: only the table's own entries answer, so
// "__proto__", "constructor" or "toString" find nothing instead of what every object inherits.
export function ownEntry<V>(table: Readonly<Record<string, V>>, name: unknown): V | undefined {
  return typeof name === 'string' && Object.hasOwn(table, name) ? table[name] : undefined;
}
