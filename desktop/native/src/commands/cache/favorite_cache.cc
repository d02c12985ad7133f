// The cached favourites and their offline changes. Command thread.
#include "commands/cache/favorite_cache.h"

#include "local_store/clock.h"
#include "local_store/records.h"
#include "local_store/sync_queue_append.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::cache {
namespace {

using namespace local_store;

constexpr const char* kClearFavoritesSql = "DELETE FROM favorites";
// A plain INSERT: a row that collides with a unique key is an error that ends the caching. The
// local statement below uses OR REPLACE instead, so there the new row takes the old one's place.
constexpr const char* kStoreFavoriteSql =
    "INSERT INTO favorites (id, user_id, page_id, position, page_title, page_icon, page_type, "
    "page_workspace_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kReadFavoritesSql =
    "SELECT id, user_id, page_id, position, page_title, page_icon, page_type, page_workspace_id, "
    "created_at FROM favorites ORDER BY position ASC";
// MAX over an empty table is NULL, which COALESCE turns into 0, so the first favourite gets
// position 1.
constexpr const char* kNextPositionSql = "SELECT COALESCE(MAX(position), 0) FROM favorites";
constexpr const char* kStoreLocalFavoriteSql =
    "INSERT OR REPLACE INTO favorites (id, user_id, page_id, position, page_title, page_icon, page_type, "
    "page_workspace_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kFindFavoriteOfPageSql = "SELECT id FROM favorites WHERE page_id = ?1";
constexpr const char* kRemoveFavoritesOfPageSql = "DELETE FROM favorites WHERE page_id = ?1";

// Initialised by position in this file, so the member order must match the braces in the functions
// below. Nearly all members are strings, and a swapped pair would still compile.
struct Favorite {
  std::string id, user_id, page_id;
  double position;
  std::string page_title, page_icon, page_type, page_workspace_id, created_at;
};

// Takes the favourite by value so that its strings can be moved into the record; callers that are
// finished with theirs move it in.
Json favorite_to_json(Favorite favorite) {
  Json record = Json::object();
  record["created_at"] = std::move(favorite.created_at);
  record["id"] = std::move(favorite.id);
  record["page_icon"] = std::move(favorite.page_icon);
  record["page_id"] = std::move(favorite.page_id);
  record["page_title"] = std::move(favorite.page_title);
  record["page_type"] = std::move(favorite.page_type);
  record["page_workspace_id"] = std::move(favorite.page_workspace_id);
  record["position"] = favorite.position;
  record["user_id"] = std::move(favorite.user_id);
  return record;
}

// Result columns count from 0, in the order of the SELECT list, whereas bound parameters count
// from 1. If even one column cannot be read as its expected type, the whole row gives nullopt and
// no partial record is built.
std::optional<Json> favorite_row_to_json(const Statement& row) {
  auto id = row.text(0), user_id = row.text(1), page_id = row.text(2);
  const auto position = row.real(3);
  auto page_title = row.text(4), page_icon = row.text(5), page_type = row.text(6), page_workspace_id = row.text(7),
       created_at = row.text(8);
  if (!id || !user_id || !page_id || !position || !page_title || !page_icon || !page_type || !page_workspace_id ||
      !created_at) {
    return std::nullopt;
  }
  return favorite_to_json({std::move(*id), std::move(*user_id), std::move(*page_id), *position, std::move(*page_title),
                           std::move(*page_icon), std::move(*page_type), std::move(*page_workspace_id),
                           std::move(*created_at)});
}

// Serves both INSERT statements, which list the same nine columns in the same order; a change to
// one has to be made to the other and here. The statement is not reset afterwards, so a caller
// that reuses it must do that itself.
std::expected<void, std::string> bind_and_run(Statement& store, const Favorite& favorite) {
  return store.bind(1, favorite.id)
      .bind(2, favorite.user_id)
      .bind(3, favorite.page_id)
      .bind(4, favorite.position)
      .bind(5, favorite.page_title)
      .bind(6, favorite.page_icon)
      .bind(7, favorite.page_type)
      .bind(8, favorite.page_workspace_id)
      .bind(9, favorite.created_at)
      .execute();
}

// The queue payload shared by adding and removing. It carries the page alone: for page p7 it is
// {"page_id":"p7"}.
std::string page_payload(const std::string& page_id) {
  Json payload = Json::object();
  payload["page_id"] = page_id;
  return to_compact_json(payload);
}

}  // namespace

// Replaces the whole cached list. The text is parsed before a connection is taken and before
// anything is deleted, so malformed input leaves the existing favourites as they were. An empty
// array is valid and simply empties the table.
std::expected<void, std::string> cache_favorites(DbPool& db, std::string favorites) {
  const auto parsed = parse_json_array(favorites);
  if (!parsed) return std::unexpected(parsed.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // Favourites added offline go too: the service's list is the whole truth.
    if (auto cleared = (*connection)->execute_batch(kClearFavoritesSql); !cleared) return cleared;
    // Prepared once and run again for each element, which is why the loop resets it after every
    // row.
    auto store = (*connection)->prepare(kStoreFavoriteSql);
    if (!store) return std::unexpected(store.error());
    for (const Json& element : *parsed) {
      const Favorite favorite{member_text(element, "id"),
                              member_text(element, "user_id"),
                              member_text(element, "page_id"),
                              member_number(element, "position"),
                              member_text(element, "page_title"),
                              member_text(element, "page_icon"),
                              member_text(element, "page_type", "document"),
                              member_text(element, "page_workspace_id"),
                              member_text(element, "created_at")};
      // The outcome is kept before the reset and checked after it, so the statement is ready for
      // new bindings and the error returned is that of the insert. The first failing row ends the
      // loop and passes its error out of the transaction.
      auto done = bind_and_run(*store, favorite);
      (void)store->reset();
      if (!done) return done;
    }
    return {};
  });
}

std::expected<std::string, std::string> get_cached_favorites(DbPool& db) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  auto read = (*connection)->prepare(kReadFavoritesSql);
  if (!read) return std::unexpected(read.error());
  return to_compact_json(read_list(*read, favorite_row_to_json));
}

std::expected<std::string, std::string> add_favorite_locally(DbPool& db, std::string favorite_id, std::string user_id,
                                                             std::string page_id, std::string page_title,
                                                             std::string page_icon, std::string page_type,
                                                             std::string page_workspace_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  // 1.0 is the position that stands if the look-up below yields nothing. The other values are
  // final here, including the creation time, which is taken before the transaction starts.
  Favorite favorite{std::move(favorite_id), std::move(user_id),   std::move(page_id),   1.0,
                    std::move(page_title),  std::move(page_icon), std::move(page_type), std::move(page_workspace_id),
                    now_rfc3339()};
  // The look-up, the insert and the queue entry share one transaction, so the cached row and the
  // change to be replayed belong together. The lambda works on `favorite` by reference, and the
  // position it sets is therefore also the one in the answer.
  auto written = in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // After the last favourite; a failed look-up puts it first.
    if (auto next = (*connection)->prepare(kNextPositionSql)) {
      if (auto step = next->step(); step && *step == Step::row) {
        // Goes one past the highest position and does not fill gaps: with 1 and 4 stored, the new
        // favourite gets 5.
        if (const auto highest = next->real(0)) favorite.position = *highest + 1.0;
      }
    }
    auto store = (*connection)->prepare(kStoreLocalFavoriteSql);
    if (!store) return std::unexpected(store.error());
    if (auto done = bind_and_run(*store, favorite); !done) return done;
    // Reads the id and page from `favorite`, so its strings may be moved into the answer only
    // after the transaction has finished.
    return append_queue_entry(**connection, queue_kind::add_favorite, favorite.id, page_payload(favorite.page_id));
  });
  if (!written) return std::unexpected(written.error());
  // Built from the arguments, not read back.
  return to_compact_json(favorite_to_json(std::move(favorite)));
}

std::expected<void, std::string> remove_favorite_locally(DbPool& db, std::string page_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return in_write_transaction(**connection, [&]() -> std::expected<void, std::string> {
    // The replay names a cached favourite of the page when there is one, else the page itself.
    std::string entity_id = page_id;
    // Has to run before the DELETE, which removes the row holding the id. With page p7 cached as
    // f3 the entry names f3; with no such row it names p7. A failed look-up is not an error and
    // also leaves the page id in place.
    if (auto find = (*connection)->prepare(kFindFavoriteOfPageSql)) {
      find->bind(1, page_id);
      // Takes a single row. Should the page have several favourites, the entry names one of them,
      // while the DELETE below removes them all.
      if (auto step = find->step(); step && *step == Step::row) {
        if (auto id = find->text(0)) entity_id = std::move(*id);
      }
    }
    auto remove = (*connection)->prepare(kRemoveFavoritesOfPageSql);
    if (!remove) return std::unexpected(remove.error());
    if (auto done = remove->bind(1, page_id).execute(); !done) return done;
    // Appended even when the DELETE matched no row, so removing a page that is not cached still
    // queues the change.
    return append_queue_entry(**connection, queue_kind::remove_favorite, entity_id, page_payload(page_id));
  });
}

}  // namespace ombry::commands::cache
