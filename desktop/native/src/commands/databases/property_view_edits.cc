// Local property and view edits, one body for both kinds, read from their ChildTable. Command
// thread.
#include "commands/databases/property_view_edits.h"

#include "commands/databases/database_records.h"
#include "local_store/clock.h"
#include "local_store/sync_queue_append.h"
#include "local_store/update_statement.h"
#include "local_store/write_transaction.h"

namespace ombry::commands::databases {
namespace {

// Config text that is not valid JSON counts as an empty object.
Json config_or_empty(std::string_view text) {
  // The false argument turns parse exceptions off, and bad text comes back as a discarded value.
  // Valid JSON of another kind is kept: [1] stays an array.
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_discarded() ? Json::object() : parsed;
}

// Gives a pointer into params, valid while params lives unchanged. Null stands alike for a missing
// member, a member of another kind and params that isn't an object.
const Json* string_member(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it != params.end() && it->is_string() ? &*it : nullptr;
}

// Unlike string_member this accepts a member of any kind, an explicit null included, so
// {"config":null} counts as a given config.
const Json* any_member(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it != params.end() ? &*it : nullptr;
}

// What a create is given; created_by only for a table that has the column.
struct NewChild {
  std::string id;
  std::string database_id;
  std::string name;
  std::string type;
  std::string config;
  // create_property_locally leaves this out, and create_child doesn't read it for a table without
  // stamps_updates.
  std::string created_by{};
};

// Stores `config` as received and answers the record built from the arguments.
std::expected<std::string, std::string> create_child(DbPool& db, const ChildTable& table, const NewChild& child) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  // Taken once, so a new view's created_at and updated_at are equal.
  const std::string now = local_store::now_rfc3339();
  const Json parsed_config = config_or_empty(child.config);
  Json record = {{"config", parsed_config}, {"created_at", now},  {"database_id", child.database_id},
                 {"id", child.id},          {"name", child.name}, {"type", child.type}};
  // stamps_updates stands here for both extra columns, created_by and updated_at: kViews has both
  // and kProperties neither. A table with just one of them would need a condition of its own.
  if (table.stamps_updates) {
    record["created_by"] = child.created_by;
    record["updated_at"] = now;
  }

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    // Worked out inside the write transaction, together with the insert that uses it, so the
    // position is based on the rows the new one joins. A largest position of 3 gives 4; a database
    // without entries gives 0 + 1 = 1.
    record["position"] = next_position(sqlite, table.max_position, child.database_id);
    {
      // The inner braces destroy the prepared statement before the queue append and the end of the
      // transaction.
      auto insert = sqlite.prepare(table.insert);
      if (!insert) return std::unexpected(insert.error());
      // The column gets the received config text, while record and payload carry the parsed form:
      // for {oops the row keeps {oops and the other two hold {}.
      bind_child(*insert, table, record, child.database_id, child.config);
      if (auto done = insert->execute(); !done) return done;
    }
    // The id travels as an argument of the queue entry, not in the payload; position, timestamps
    // and created_by aren't in the payload either.
    const Json payload = {
        {"config", parsed_config}, {"database_id", child.database_id}, {"name", child.name}, {"type", child.type}};
    return local_store::append_queue_entry(sqlite, table.create, child.id, local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  return local_store::to_compact_json(record);
}

// Applies string `name`, string `type` where the table lets the type change, and any `config` of
// `params`; queues `params` whole. Answers the record as stored.
std::expected<std::string, std::string> update_child(DbPool& db, const ChildTable& table,
                                                     const std::string& database_id, const std::string& id,
                                                     const std::string& params) {
  // Parsed before a connection is taken, so unreadable params end the call with nothing written or
  // queued.
  const auto changes = parse_argument(params);
  if (!changes) return std::unexpected(changes.error());
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;

  auto written = local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    local_store::UpdateStatement update(table.update_table);
    // For a view this alone makes the update non-empty, so the statement runs even when params
    // change no other column.
    if (table.stamps_updates) update.set("updated_at", local_store::now_rfc3339());
    // A name that isn't a string is passed over here, yet it is still part of the queued params.
    if (const Json* name = string_member(*changes, "name")) update.set("name", name->get<std::string>());
    // For a view, {"type":"x"} leaves the type column alone; for a property it sets it.
    if (const Json* type = string_member(*changes, "type"); type && table.type_changes) {
      update.set("type", type->get<std::string>());
    }
    // Stored as compact JSON written from the parsed value, unlike create_child, which keeps the
    // received text.
    if (const Json* config = any_member(*changes, "config"))
      update.set("config", local_store::to_compact_json(*config));
    // A property update such as {"name":5} sets no column, so no UPDATE runs, but the entry below
    // is still queued.
    if (!update.empty()) {
      if (auto done = update.run(sqlite, id); !done) return done;
    }
    // id_key names the id member by kind: a view update gives
    // {"database_id":"d1","params":{"name":"N"},"view_id":"v1"}.
    const Json payload = {{"database_id", database_id}, {"params", *changes}, {std::string(table.id_key), id}};
    return local_store::append_queue_entry(sqlite, table.update, id, local_store::to_compact_json(payload));
  });
  if (!written) return std::unexpected(written.error());
  // params may hold just a few members, so the full record, with position and created_at, is read
  // back from the table once the write has succeeded.
  auto select = sqlite.prepare(table.select_by_id);
  if (!select) return std::unexpected(select.error());
  select->bind(1, id);
  return local_store::read_one(*select, [&](const Statement& row) { return child_row_to_json(table, row); });
}

// The row is found by id alone; database_id goes into the queued payload. The delete and its queue
// entry share one write transaction, and an error from the delete returns before the entry is
// appended.
std::expected<void, std::string> delete_child(DbPool& db, const ChildTable& table, const std::string& database_id,
                                              const std::string& id) {
  auto connection = db.get();
  if (!connection) return std::unexpected(connection.error());
  Connection& sqlite = **connection;
  return local_store::in_write_transaction(sqlite, [&]() -> std::expected<void, std::string> {
    {
      auto remove = sqlite.prepare(table.delete_by_id);
      if (!remove) return std::unexpected(remove.error());
      if (auto done = remove->bind(1, id).execute(); !done) return done;
    }
    const Json payload = {{"database_id", database_id}};
    return local_store::append_queue_entry(sqlite, table.remove, id, local_store::to_compact_json(payload));
  });
}

}  // namespace

std::expected<std::string, std::string> create_property_locally(DbPool& db, std::string property_id,
                                                                std::string database_id, std::string name,
                                                                std::string property_type, std::string config) {
  return create_child(db, kProperties,
                      {.id = std::move(property_id),
                       .database_id = std::move(database_id),
                       .name = std::move(name),
                       .type = std::move(property_type),
                       .config = std::move(config)});
}

std::expected<std::string, std::string> update_property_locally(DbPool& db, std::string database_id,
                                                                std::string property_id, std::string params) {
  // kProperties lets the type change and stamps no time, so params without a usable member leave
  // the row as it is.
  return update_child(db, kProperties, database_id, property_id, params);
}

std::expected<void, std::string> delete_property_locally(DbPool& db, std::string database_id, std::string property_id) {
  return delete_child(db, kProperties, database_id, property_id);
}

std::expected<std::string, std::string> create_view_locally(DbPool& db, std::string view_id, std::string database_id,
                                                            std::string name, std::string view_type, std::string config,
                                                            std::string created_by) {
  // created_by reaches the insert through the record: create_child adds it there because kViews
  // has stamps_updates set, and bind_child reads it by its column name.
  return create_child(db, kViews,
                      {.id = std::move(view_id),
                       .database_id = std::move(database_id),
                       .name = std::move(name),
                       .type = std::move(view_type),
                       .config = std::move(config),
                       .created_by = std::move(created_by)});
}

std::expected<std::string, std::string> update_view_locally(DbPool& db, std::string database_id, std::string view_id,
                                                            std::string params) {
  // database_id serves the queued payload; the UPDATE and the read back both go by view_id.
  return update_child(db, kViews, database_id, view_id, params);
}

std::expected<void, std::string> delete_view_locally(DbPool& db, std::string database_id, std::string view_id) {
  return delete_child(db, kViews, database_id, view_id);
}

}  // namespace ombry::commands::databases
