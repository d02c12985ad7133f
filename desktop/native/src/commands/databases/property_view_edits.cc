// Local property and view edits. Command thread.
#include "commands/databases/property_view_edits.h"

#include "commands/databases/database_records.h"
#include "local_store/clock.h"
#include "local_store/sync_queue_append.h"
#include "local_store/update_statement.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::databases {
namespace {

using local_store::QueueKind;
namespace queue_kind = local_store::queue_kind;

constexpr std::string_view kMaxPropertyPosition =
    "SELECT COALESCE(MAX(position), 0) FROM database_properties WHERE database_id = ?1";
constexpr std::string_view kCreateProperty =
    "INSERT INTO database_properties (id, database_id, name, type, config, position, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view kDeleteProperty = "DELETE FROM database_properties WHERE id = ?1";

constexpr std::string_view kMaxViewPosition =
    "SELECT COALESCE(MAX(position), 0) FROM database_views WHERE database_id = ?1";
constexpr std::string_view kCreateView =
    "INSERT INTO database_views (id, database_id, name, type, config, position, created_by, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";
constexpr std::string_view kDeleteView = "DELETE FROM database_views WHERE id = ?1";

// Config text that is not valid JSON counts as an empty object.
Json config_or_empty(std::string_view text) {
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_discarded() ? Json::object() : parsed;
}

const Json* string_member(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it != params.end() && it->is_string() ? &*it : nullptr;
}

const Json* any_member(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it != params.end() ? &*it : nullptr;
}

std::expected<void, std::string> delete_and_queue(Connection& connection, std::string_view delete_sql,
                                                  QueueKind kind, const std::string& id,
                                                  const std::string& database_id) {
  return local_store::in_write_transaction(connection, [&]() -> std::expected<void, std::string> {
    {
      auto remove = connection.prepare(delete_sql);
      if (!remove) return std::unexpected(remove.error());
      if (auto done = remove->bind(1, id).execute(); !done) return done;
    }
    const Json payload = {{"database_id", database_id}};
    return local_store::append_queue_entry(connection, kind, id, local_store::to_compact_json(payload));
  });
}

// Reads one property or view back after an update.
template <typename RowToJson>
std::expected<std::string, std::string> read_back(Connection& connection, std::string_view sql,
                                                  const std::string& id, RowToJson&& to_json) {
  auto select = connection.prepare(sql);
  if (!select) return std::unexpected(select.error());
  select->bind(1, id);
  return local_store::read_one(*select, to_json);
}

}  // namespace

std::expected<std::string, std::string> create_property_locally(DbPool& db, std::string property_id,
                                                                std::string database_id, std::string name,
                                                                std::string property_type,
                                                                std::string config) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  const std::string now = local_store::now_rfc3339();
  const Json parsed_config = config_or_empty(config);
  double position = 0;

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    position = next_position(sqlite, kMaxPropertyPosition, database_id);
    {
      auto insert = sqlite.prepare(kCreateProperty);
      if (!insert) return std::unexpected(insert.error());
      insert->bind(1, property_id)
          .bind(2, database_id)
          .bind(3, name)
          .bind(4, property_type)
          .bind(5, config)
          .bind(6, position)
          .bind(7, now);
      if (auto done = insert->execute(); !done) return done;
    }
    const Json payload = {{"config", parsed_config},
                          {"database_id", database_id},
                          {"name", name},
                          {"type", property_type}};
    return local_store::append_queue_entry(sqlite, queue_kind::create_property, property_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());

  const Json record = {{"config", parsed_config}, {"created_at", now},  {"database_id", database_id},
                       {"id", property_id},       {"name", name},       {"position", position},
                       {"type", property_type}};
  return local_store::to_compact_json(record);
}

std::expected<std::string, std::string> update_property_locally(DbPool& db, std::string database_id,
                                                                std::string property_id,
                                                                std::string params) {
  const auto changes = parse_argument(params);
  if (!changes) return std::unexpected(changes.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    local_store::UpdateStatement update("database_properties");
    if (const Json* name = string_member(*changes, "name")) update.set("name", name->get<std::string>());
    if (const Json* type = string_member(*changes, "type")) update.set("type", type->get<std::string>());
    if (const Json* config = any_member(*changes, "config")) update.set("config", local_store::to_compact_json(*config));
    if (!update.empty()) {
      if (auto done = update.run(sqlite, property_id); !done) return done;
    }
    const Json payload = {{"database_id", database_id}, {"params", *changes}, {"property_id", property_id}};
    return local_store::append_queue_entry(sqlite, queue_kind::update_property, property_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  return read_back(sqlite, kSelectPropertyById, property_id, property_row_to_json);
}

std::expected<void, std::string> delete_property_locally(DbPool& db, std::string database_id,
                                                         std::string property_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return delete_and_queue(**connection, kDeleteProperty, queue_kind::delete_property, property_id,
                          database_id);
}

std::expected<std::string, std::string> create_view_locally(DbPool& db, std::string view_id,
                                                            std::string database_id, std::string name,
                                                            std::string view_type, std::string config,
                                                            std::string created_by) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  const std::string now = local_store::now_rfc3339();
  const Json parsed_config = config_or_empty(config);
  double position = 0;

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    position = next_position(sqlite, kMaxViewPosition, database_id);
    {
      auto insert = sqlite.prepare(kCreateView);
      if (!insert) return std::unexpected(insert.error());
      insert->bind(1, view_id)
          .bind(2, database_id)
          .bind(3, name)
          .bind(4, view_type)
          .bind(5, config)
          .bind(6, position)
          .bind(7, created_by)
          .bind(8, now);
      if (auto done = insert->execute(); !done) return done;
    }
    const Json payload = {{"config", parsed_config},
                          {"database_id", database_id},
                          {"name", name},
                          {"type", view_type}};
    return local_store::append_queue_entry(sqlite, queue_kind::create_view, view_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());

  const Json record = {{"config", parsed_config}, {"created_at", now}, {"created_by", created_by},
                       {"database_id", database_id}, {"id", view_id},     {"name", name},
                       {"position", position},       {"type", view_type}, {"updated_at", now}};
  return local_store::to_compact_json(record);
}

std::expected<std::string, std::string> update_view_locally(DbPool& db, std::string database_id,
                                                            std::string view_id, std::string params) {
  const auto changes = parse_argument(params);
  if (!changes) return std::unexpected(changes.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  const std::string now = local_store::now_rfc3339();

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    local_store::UpdateStatement update("database_views");
    update.set("updated_at", now);
    if (const Json* name = string_member(*changes, "name")) update.set("name", name->get<std::string>());
    if (const Json* config = any_member(*changes, "config")) update.set("config", local_store::to_compact_json(*config));
    if (auto done = update.run(sqlite, view_id); !done) return done;
    const Json payload = {{"database_id", database_id}, {"params", *changes}, {"view_id", view_id}};
    return local_store::append_queue_entry(sqlite, queue_kind::update_view, view_id,
                                           local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  return read_back(sqlite, kSelectViewById, view_id, view_row_to_json);
}

std::expected<void, std::string> delete_view_locally(DbPool& db, std::string database_id,
                                                     std::string view_id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  return delete_and_queue(**connection, kDeleteView, queue_kind::delete_view, view_id, database_id);
}

}  // namespace ombry::commands::databases
