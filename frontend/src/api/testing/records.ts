// Records as the service answers them, for tests: a top-level document titled by its id, and a
// database "T" with the given properties and no views, unless the test says otherwise.
import type { Database, Page, Property } from '../types';

export function pageRecord(id: string, fields: Partial<Page> = {}): Page {
  return {
    id,
    workspace_id: 'w',
    parent_id: null,
    position: 1,
    title: id,
    icon: '',
    cover_image: '',
    page_type: 'document',
    page_width: 'lg',
    created_by: 'u',
    created_at: '',
    updated_at: '',
    ...fields,
  };
}

export function databaseRecord(properties: Property[]): Database {
  return { id: 'db', page_id: 'pg', workspace_id: 'w', title: 'T', properties, views: [] };
}
