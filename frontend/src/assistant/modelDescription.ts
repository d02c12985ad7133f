// A model's description in the interface's language, else the model table's own text. Model ids
// hold dots ("gemini-2.5-flash"), so the descriptions are read as one object, not by a dotted key.
import type { TFunction } from 'i18next';

export function modelDescription(t: TFunction<'settings'>, model: { id: string; description: string }): string {
  const descriptions: unknown = t('ai.modelDescriptions', { returnObjects: true });
  const text =
    typeof descriptions === 'object' && descriptions !== null
      ? (descriptions as Record<string, unknown>)[model.id]
      : undefined;
  return typeof text === 'string' ? text : model.description;
}
