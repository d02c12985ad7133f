// Offline page edits and their queue entries. Command thread.
#include "commands/pages/page_edits.h"

#include <vector>

#include "commands/pages/page_cache.h"
#include "local_store/clock.h"
#include "local_store/records.h"
#include "local_store/sync_queue_append.h"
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
constexpr const char* kQueueDeletePageSql =
    "INSERT INTO sync_queue (operation, entity_type, entity_id, payload) VALUES ('deletePage', "
    "'page', ?1, '{}')";

// One SET fragment of the update and the value it binds, if any.
struct SetFragment {
  enum class Bound { none, text, number };
  const char* sql;
  Bound bound = Bound::none;
  std::string text{};
  double number = 0;
};

std::vector<SetFragment> update_fragments(const Json& params, const std::string& now) {
  std::vector<SetFragment> fragments;
  const auto text = [&](const char* key, const char* sql) {
    if (params.is_object()) {
      const auto it = params.find(key);
      if (it != params.end() && it->is_string()) fragments.push_back({sql, SetFragment::Bound::text, it->get<std::string>()});
    }
  };
  text("title", "title = ?");
  text("icon", "icon = ?");
  text("cover_image", "cover_image = ?");
  if (auto content = member_json_text(params, "content")) fragments.push_back({"content = ?", SetFragment::Bound::text, std::move(*content)});
  if (params.is_object()) {
    if (const auto it = params.find("position"); it != params.end() && it->is_number()) {
      fragments.push_back({"position = ?", SetFragment::Bound::number, {}, it->get<double>()});
    }
  }
  text("page_width", "page_width = ?");
  text("parent_id", "parent_id = ?");
  // Stands after parent_id = ?, so it wins when both are given.
  if (params.is_object()) {
    if (const auto it = params.find("clear_parent"); it != params.end() && it->is_boolean() &&
                                                     it->get<bool>()) {
      fragments.push_back({"parent_id = NULL"});
    }
  }
  fragments.push_back({"updated_at = ?", SetFragment::Bound::text, now});
  fragments.push_back({"dirty = 1"});
  return fragments;
}

}  // namespace

std::expected<std::string, std::string> create_page_locally(DbPool& db, std::string page_id,
                                                            std::string workspace_id, std::string title,
                                                            std::string icon,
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
      Json payload = Json::object();
      payload["icon"] = icon;
      payload["parent_id"] = parent_id ? Json(*parent_id) : Json(nullptr);
      payload["title"] = title;
      payload["workspace_id"] = workspace_id;
      return append_queue_entry(**connection, queue_kind::create_page, page_id, to_compact_json(payload));
    });
    if (!written) return std::unexpected(written.error());
  }  // the connection goes back before the read-back takes one
  return get_cached_page(db, page_id);
}

std::expected<std::string, std::string> update_page_locally(DbPool& db, std::string page_id,
                                                            std::string params) {
  const auto parsed = parse_json_text(params);
  if (!parsed) return std::unexpected(parsed.error());
  {
    auto connection = db.get();
    if (!connection) return std::unexpected(connection.error());
    const std::string now = now_rfc3339();
    const auto fragments = update_fragments(*parsed, now);
    std::string sql = "UPDATE pages SET ";
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      if (i) sql += ", ";
      sql += fragments[i].sql;
    }
    sql += " WHERE id = ?";
    auto written = in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
      auto update = (*connection)->prepare(sql);
      if (!update) return std::unexpected(update.error());
      int index = 1;
      for (const auto& fragment : fragments) {
        if (fragment.bound == SetFragment::Bound::text) update->bind(index++, fragment.text);
        if (fragment.bound == SetFragment::Bound::number) update->bind(index++, fragment.number);
      }
      update->bind(index, page_id);
      if (auto done = update->execute(); !done) return done;
      // The replay sends the changes exactly as the page gave them.
      return append_queue_entry(**connection, queue_kind::update_page, page_id, params);
    });
    if (!written) return std::unexpected(written.error());
  }
  return get_cached_page(db, page_id);
}

std::expected<void, std::string> delete_page_locally(DbPool& db, std::string page_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    auto remove = (*connection)->prepare(kDeletePageSql);
    if (!remove) return std::unexpected(remove.error());
    if (auto done = remove->bind(1, page_id).execute(); !done) return done;
    auto queue = (*connection)->prepare(kQueueDeletePageSql);
    if (!queue) return std::unexpected(queue.error());
    return queue->bind(1, page_id).execute();
  });
}

}  // namespace ombry::commands::pages
