// Local property and view edits. Command thread.
#include "commands/databases/property_view_edits.h"

#include <vector>

#include "commands/databases/database_records.h"
#include "local_store/clock.h"
#include "local_store/sync_queue_append.h"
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
constexpr std::string_view kUpdatePropertyPrefix = "UPDATE database_properties SET ";

constexpr std::string_view kMaxViewPosition =
    "SELECT COALESCE(MAX(position), 0) FROM database_views WHERE database_id = ?1";
constexpr std::string_view kCreateView =
    "INSERT INTO database_views (id, database_id, name, type, config, position, created_by, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";
constexpr std::string_view kDeleteView = "DELETE FROM database_views WHERE id = ?1";
constexpr std::string_view kUpdateViewPrefix = "UPDATE database_views SET ";

constexpr std::string_view kWhereId = " WHERE id = ?";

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

// Assignments of an update, in their fixed order; only these fragments ever reach the SQL text.
struct Assignments {
  std::vector<std::string_view> columns;  // "name = ?" and the like
  std::vector<std::string> values;

  void add(std::string_view assignment, std::string value) {
    columns.push_back(assignment);
    values.push_back(std::move(value));
  }

  std::string sql(std::string_view prefix) const {
    std::string text(prefix);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += ", ";
      text += columns[i];
    }
    text += kWhereId;
    return text;
  }
};

std::expected<void, std::string> run_update(Connection& connection, std::string_view prefix,
                                            const Assignments& assignments, std::string_view id) {
  auto update = connection.prepare(assignments.sql(prefix));
  if (!update) return std::unexpected(update.error());
  int index = 1;
  for (const std::string& value : assignments.values) update->bind(index++, value);
  update->bind(index, id);
  return update->execute();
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
    Assignments assignments;
    if (const Json* name = string_member(*changes, "name")) assignments.add("name = ?", name->get<std::string>());
    if (const Json* type = string_member(*changes, "type")) assignments.add("type = ?", type->get<std::string>());
    if (const Json* config = any_member(*changes, "config")) {
      assignments.add("config = ?", local_store::to_compact_json(*config));
    }
    if (!assignments.columns.empty()) {
      if (auto done = run_update(sqlite, kUpdatePropertyPrefix, assignments, property_id); !done) return done;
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
    Assignments assignments;
    assignments.add("updated_at = ?", now);
    if (const Json* name = string_member(*changes, "name")) assignments.add("name = ?", name->get<std::string>());
    if (const Json* config = any_member(*changes, "config")) {
      assignments.add("config = ?", local_store::to_compact_json(*config));
    }
    if (auto done = run_update(sqlite, kUpdateViewPrefix, assignments, view_id); !done) return done;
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
