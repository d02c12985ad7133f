// A page as the service lists it, for tests: a top-level document titled by its id, unless the
// test says otherwise.
import type { Page } from '../types';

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
