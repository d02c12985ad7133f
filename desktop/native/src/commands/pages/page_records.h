// Page rows and their records: the upsert from a page object and the PageRecord writer shared by
// the page commands. The thread that holds the connection.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "local_store/record_list.h"
#include "local_store/record_writer.h"
#include "local_store/records.h"
#include "local_store/sqlite.h"

namespace ombry::commands::pages {

using local_store::Json;
using local_store::Statement;

// ?1..?16 are the page object's members in column order; a cached page is never dirty. A reply
// without content (page lists, partial replies) binds NULL there and keeps the content already
// cached: only a reply that carries content (even null) replaces it.
inline constexpr const char* kUpsertPageSql =
    "INSERT INTO pages (id, workspace_id, parent_id, title, icon, cover_image, content, "
    "position, page_type, page_width, created_by, created_at, updated_at, locked_by, locked_at, "
    "locked_by_name, dirty) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "?15, ?16, 0) ON CONFLICT (id) DO UPDATE SET workspace_id = excluded.workspace_id, "
    "parent_id = excluded.parent_id, title = excluded.title, icon = excluded.icon, "
    "cover_image = excluded.cover_image, content = COALESCE(excluded.content, pages.content), "
    "position = excluded.position, page_type = excluded.page_type, page_width = excluded.page_width, "
    "created_by = excluded.created_by, created_at = excluded.created_at, updated_at = excluded.updated_at, "
    "locked_by = excluded.locked_by, locked_at = excluded.locked_at, locked_by_name = excluded.locked_by_name, "
    "cached_at = datetime('now'), dirty = 0";

inline constexpr const char* kReadPageSql =
    "SELECT id, workspace_id, parent_id, title, icon, cover_image, content, position, page_type, "
    "page_width, created_by, created_at, updated_at, locked_by, locked_at, locked_by_name "
    "FROM pages WHERE id = ?1";

inline constexpr const char* kReadPagesSql =
    "SELECT id, workspace_id, parent_id, title, icon, cover_image, content, position, page_type, "
    "page_width, created_by, created_at, updated_at, locked_by, locked_at, locked_by_name "
    "FROM pages WHERE workspace_id = ?1 ORDER BY position ASC";

// Binds the members of one page object (any JSON value) to a statement prepared from
// kUpsertPageSql, runs it and resets it for the next page.
std::expected<void, std::string> upsert_page_json(Statement& upsert, const Json& page);

// The members of a page object, in column order, for read_record_list.
std::span<const local_store::MemberSpec> page_members();

// The same upsert from one element of a page list read with page_members().
std::expected<void, std::string> upsert_page_record(Statement& upsert, std::span<const local_store::MemberValue> page);

// Writes the PageRecord of a row of the 16 page columns; false when a column cannot be read.
bool page_row_to_json(local_store::RecordWriter& out, const Statement& row);

}  // namespace ombry::commands::pages
