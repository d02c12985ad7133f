// Offline page edits and their queue entries. Command thread.
#include "commands/pages/page_edits.h"

#include "commands/pages/page_cache.h"
#include "local_store/clock.h"
#include "local_store/records.h"
#include "local_store/sync_queue_append.h"
#include "local_store/update_statement.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::pages {
namespace {

using namespace local_store;

// A local page starts empty at position 0; ?7 is both created_at and updated_at.
constexpr const char* kCreatePageSql =
    "INSERT OR REPLACE INTO pages (id, workspace_id, parent_id, title, icon, cover_image, content, "
    "position, page_type, page_width, created_by, created_at, updated_at, dirty) VALUES (?1, ?2, ?3, "
    "?4, ?5, '', NULL, 0, 'document', 'lg', ?6, ?7, ?7, 1)";
constexpr const char* kDeletePageSql = "DELETE FROM pages WHERE id = ?1";

// The columns an update sets, in this order, from the members that `params` carries.
UpdateStatement page_update(const Json& params, const std::string& now) {
  // Members of a wrong type are skipped like missing ones, and their columns keep the stored
  // value: {"title":"A","icon":5} sets title and leaves icon alone.
  UpdateStatement update("pages");
  const auto text = [&](const char* key) {
    if (params.is_object()) {
      const auto it = params.find(key);
      if (it != params.end() && it->is_string()) update.set(key, it->get<std::string>());
    }
  };
  text("title");
  text("icon");
  text("cover_image");
  // content is stored as JSON text, so it does not go through text(), which takes plain strings
  // only.
  if (auto content = member_json_text(params, "content")) update.set("content", std::move(*content));
  if (params.is_object()) {
    if (const auto it = params.find("position"); it != params.end() && it->is_number()) {
      update.set("position", it->get<double>());
    }
  }
  text("page_width");
  text("parent_id");
  // Stands after parent_id = ?, so it wins when both are given.
  if (params.is_object()) {
    // Only the boolean true clears the parent; false or the string "true" does nothing. A null
    // parent_id does not clear it either, since text() takes strings only, so this flag is the one
    // way here to detach a page from its parent.
    if (const auto it = params.find("clear_parent"); it != params.end() && it->is_boolean() && it->get<bool>()) {
      update.set_literal("parent_id = NULL");
    }
  }
  // These two are set whatever `params` holds, so even {} gives the statement something to set and
  // marks the page as changed.
  update.set("updated_at", now);
  update.set_literal("dirty = 1");
  return update;
}

}  // namespace

// The page row and its queue entry are written in one write transaction, because a row without its
// entry would never be replayed from here. An id already in pages is replaced as a whole row: its
// content becomes NULL and its position 0.
std::expected<std::string, std::string> create_page_locally(DbPool& db, std::string page_id, std::string workspace_id,
                                                            std::string title, std::string icon,
                                                            std::optional<std::string> parent_id,
                                                            std::string created_by) {
  {
    auto connection = db.get();
    if (!connection) return std::unexpected(connection.error());
    const std::string now = now_rfc3339();
    auto written = in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
      auto create = (*connection)->prepare(kCreatePageSql);
      if (!create) return std::unexpected(create.error());
      create->bind(1, page_id)
          .bind(2, workspace_id)
          .bind(3, parent_id)
          .bind(4, title)
          .bind(5, icon)
          .bind(6, created_by)
          .bind(7, now);
      if (auto done = create->execute(); !done) return done;
      // The payload holds just these four members; the page id travels as the entry's entity id,
      // and created_by stays in the local row.
      Json payload = Json::object();
      payload["icon"] = icon;
      // A page without a parent gets an explicit null, so the key is present in each create
      // payload.
      payload["parent_id"] = parent_id ? Json(*parent_id) : Json(nullptr);
      payload["title"] = title;
      payload["workspace_id"] = workspace_id;
      return append_queue_entry(**connection, queue_kind::create_page, page_id, to_compact_json(payload));
    });
    if (!written) return std::unexpected(written.error());
  }  // the connection goes back before the read-back takes one
  return get_cached_page(db, page_id);
}

// `params` is parsed before a connection is taken, so malformed text fails with nothing written or
// queued. The parsed form serves the cached row only; the queue gets the text itself.
std::expected<std::string, std::string> update_page_locally(DbPool& db, std::string page_id, std::string params) {
  const auto parsed = parse_json_text(params);
  if (!parsed) return std::unexpected(parsed.error());
  {
    auto connection = db.get();
    if (!connection) return std::unexpected(connection.error());
    const std::string now = now_rfc3339();
    // Built before the transaction starts, so the write lock is not held while the members are
    // picked out.
    const auto update = page_update(*parsed, now);
    auto written = in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
      if (auto done = update.run(**connection, page_id); !done) return done;
      // The replay sends the changes exactly as the page gave them.
      return append_queue_entry(**connection, queue_kind::update_page, page_id, params);
    });
    if (!written) return std::unexpected(written.error());
  }
  return get_cached_page(db, page_id);
}

// Nothing is read back here, so one connection serves the whole call. A DELETE that matches no row
// is no error in SQL, so a page missing from the cache still gets its delete entry queued.
std::expected<void, std::string> delete_page_locally(DbPool& db, std::string page_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    auto remove = (*connection)->prepare(kDeletePageSql);
    if (!remove) return std::unexpected(remove.error());
    if (auto done = remove->bind(1, page_id).execute(); !done) return done;
    // The entity id already names the page, so the payload is an empty object.
    return append_queue_entry(**connection, queue_kind::delete_page, page_id, "{}");
  });
}

}  // namespace ombry::commands::pages
