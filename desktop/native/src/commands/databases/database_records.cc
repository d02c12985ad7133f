// Database, property, view and row records read from the cache. Connection-owning thread.
#include "commands/databases/database_records.h"

#include <utility>

#include <nlohmann/detail/output/output_adapters.hpp>
#include <nlohmann/detail/output/serializer.hpp>

#include "commands/databases/canonical_json.h"

namespace ombry::commands::databases {
namespace {

using local_store::column_json;
using local_store::column_real;
using local_store::column_text;
using local_store::member_number;
using local_store::Step;

// Moves database records between SQLite and JSON. DatabaseLoader reads a database row, takes its
// id and adds the property and view lists; bind_child goes the other way and fills an insert from
// a JSON object. Single rows pass through row_to_json, but write_row_list writes its text directly
// with RecordText, to avoid building a JSON tree for a long list. Both ways must give a row the
// same keys and value forms, so a change to one belongs in the other.
constexpr std::string_view kSelectDatabaseById =
    "SELECT id, workspace_id, page_id, title, created_by, created_at, updated_at FROM databases "
    "WHERE id = ?1";
constexpr std::string_view kSelectDatabaseByPage =
    "SELECT id, workspace_id, page_id, title, created_by, created_at, updated_at FROM databases "
    "WHERE page_id = ?1";
// The column order is a contract with kRowColumns, which gives each position its key and kind.
constexpr std::string_view kSelectRowById =
    "SELECT id, database_id, cells, position, created_by, created_at, updated_at FROM database_rows "
    "WHERE id = ?1";

// One key per selected column, in column order.
std::optional<Json> row_to_json(const Statement& row, std::span<const Column> columns) {
  Json record = Json::object();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int column = static_cast<int>(i);
    std::optional<Json> value;
    switch (columns[i].kind) {
      case ColumnKind::text:
        value = column_text(row, column);
        break;
      case ColumnKind::real:
        value = column_real(row, column);
        break;
      case ColumnKind::json:
        value = column_json(row, column);
        break;
    }
    // One unreadable column discards the whole record; what that means for the answer is up to the
    // caller.
    if (!value) return std::nullopt;
    record.emplace(columns[i].key, std::move(*value));
  }
  return record;
}

// Listed in select order, not in the order of the output. append_row_record uses the same
// positions as plain numbers, for example 2 for cells and 3 for position.
constexpr Column kRowColumns[] = {{"id", ColumnKind::text},         {"database_id", ColumnKind::text},
                                  {"cells", ColumnKind::json},      {"position", ColumnKind::real},
                                  {"created_by", ColumnKind::text}, {"created_at", ColumnKind::text},
                                  {"updated_at", ColumnKind::text}};
// Serves both database selects, whose column lists are therefore the same.
constexpr Column kDatabaseColumns[] = {{"id", ColumnKind::text},         {"workspace_id", ColumnKind::text},
                                       {"page_id", ColumnKind::text},    {"title", ColumnKind::text},
                                       {"created_by", ColumnKind::text}, {"created_at", ColumnKind::text},
                                       {"updated_at", ColumnKind::text}};

// A statement is reused across lookups; a failure of its previous run was already reported by
// the step that met it, so the reset's copy of that error carries nothing new.
void rewind(Statement& statement) { (void)statement.reset(); }

// Appends JSON values to one text with the serializer that to_compact_json uses, so strings are
// escaped and numbers written exactly as there.
class RecordText {
 public:
  // The serializer writes into text_ through the adapter, so raw() and value() append to the same
  // string. The replace handler puts a replacement character where a string is not valid UTF-8,
  // instead of throwing.
  RecordText() : serializer_(nlohmann::detail::output_adapter<char>(text_), ' ', Json::error_handler_t::replace) {}

  void raw(std::string_view part) { text_.append(part); }
  // No pretty printing, no escaping of non-ASCII characters and no indent, which is the compact
  // form.
  void value(const Json& value) { serializer_.dump(value, false, false, 0); }
  // A text column as a JSON string; false when the column holds no text.
  bool text_column(const Statement& row, int column) {
    // The type is tested before the text is fetched, because sqlite3_column_text would turn a
    // number into text and hide the difference.
    if (row.column_type(column) != SQLITE_TEXT) return false;
    // Assigning into the same JSON string reuses its buffer from column to column.
    scratch_.get_ref<std::string&>().assign(column_view(row, column));
    value(scratch_);
    return true;
  }
  bool real_column(const Statement& row, int column) {
    const auto number = row.real(column);
    if (!number) return false;
    // Written as a floating-point JSON number, so a position of 2 appears as 2.0.
    value(Json(*number));
    return true;
  }
  // A JSON column parsed; NULL and text that is not JSON give {}.
  bool json_column(const Statement& row, int column) {
    const int type = row.column_type(column);
    if (type == SQLITE_NULL) {
      raw("{}");
      return true;
    }
    // Numbers and blobs are not accepted as JSON, and the row is then left out.
    if (type != SQLITE_TEXT) return false;
    const std::string_view stored = column_view(row, column);
    // What the cache writers store is already in the answer's form: copy it unparsed.
    if (is_canonical_json(stored)) {
      // {"a":1} is copied as it stands, while {"a": 1} has a space and takes the slower way
      // through the parser below.
      raw(stored);
      return true;
    }
    // The last argument turns exceptions off; bad text gives a discarded value, which is tested
    // next.
    const Json parsed = Json::parse(stored.begin(), stored.end(), nullptr, false);
    if (parsed.is_discarded()) {
      raw("{}");
    } else {
      value(parsed);
    }
    return true;
  }

  std::size_t size() const { return text_.size(); }
  // Drops what was appended after an earlier size(), which is how a half-written row is taken
  // back.
  void truncate(std::size_t size) { text_.resize(size); }
  std::string take() { return std::move(text_); }

 private:
  static std::string_view column_view(const Statement& row, int column) {
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. The view
    // holds only until the statement is stepped or reset.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), column));
    return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), column))};
  }

  // Declared before serializer_, whose adapter refers to it: members are constructed in
  // declaration order.
  std::string text_;
  nlohmann::detail::serializer<Json> serializer_;
  // Starts as a JSON string, because text_column takes a string reference from it and another type
  // would throw.
  Json scratch_ = Json::string_t();
};

// One RowRecord, keys in ascending order; false (and nothing kept) when a column is unreadable.
bool append_row_record(RecordText& out, const Statement& row) {
  const std::size_t start = out.size();
  out.raw(R"({"cells":)");
  bool ok = out.json_column(row, 2);
  out.raw(R"(,"created_at":)");
  // After a failure the remaining columns are skipped, but the fixed parts are still appended; the
  // truncate at the end removes them all.
  ok = ok && out.text_column(row, 5);
  out.raw(R"(,"created_by":)");
  ok = ok && out.text_column(row, 4);
  out.raw(R"(,"database_id":)");
  ok = ok && out.text_column(row, 1);
  out.raw(R"(,"id":)");
  ok = ok && out.text_column(row, 0);
  out.raw(R"(,"position":)");
  ok = ok && out.real_column(row, 3);
  out.raw(R"(,"updated_at":)");
  ok = ok && out.text_column(row, 6);
  out.raw("}");
  if (!ok) out.truncate(start);
  return ok;
}

}  // namespace

// Expects a bound statement that selects the columns of kRowColumns in that order. No rows give
// "[]".
std::string write_row_list(Statement& statement) {
  RecordText out;
  out.raw("[");
  bool first = true;
  for (;;) {
    auto step = statement.step();
    if (!step || *step == Step::done) break;
    // Taken before the comma, so that a skipped row takes its comma with it. Rows A, unreadable, C
    // give [A,C].
    const std::size_t before = out.size();
    if (!first) out.raw(",");
    if (append_row_record(out, statement)) {
      // Cleared only once a row was kept; if the first row is skipped, the next one still starts
      // without a comma.
      first = false;
    } else {
      out.truncate(before);
    }
  }
  out.raw("]");
  return out.take();
}

// Turns a JSON exception into the error text of the result, so the commands have one way of
// failing.
std::expected<Json, std::string> parse_argument(std::string_view text) {
  try {
    return local_store::parse_json_text(text);
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<Json, std::string> parse_list_argument(std::string_view text) {
  try {
    return local_store::parse_json_array(text);
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::optional<Json> child_row_to_json(const ChildTable& table, const Statement& row) {
  return row_to_json(row, table.columns);
}
// Reads a row of database_rows. The rows of the databases table go through kDatabaseColumns in
// DatabaseLoader::load.
std::optional<Json> database_row_to_json(const Statement& row) { return row_to_json(row, kRowColumns); }

// Walks the table's columns and binds each by kind, so the placeholders of the insert must follow
// the order of table.columns.
void bind_child(Statement& insert, const ChildTable& table, const Json& record, std::string_view database_id,
                std::string_view config_text) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    // SQLite numbers parameters from 1, while the columns count from 0.
    const int index = static_cast<int>(i) + 1;
    // Tested before the kind, since this column is also text and would otherwise be taken from the
    // record.
    if (std::string_view(column.key) == "database_id") {
      insert.bind(index, database_id);
    } else if (column.kind == ColumnKind::json) {
      insert.bind(index, config_text);
    } else if (column.kind == ColumnKind::real) {
      insert.bind(index, member_number(record, column.key));
    } else {
      insert.bind(index, text_member(record, column.key));
    }
  }
}

// The lookup changes only the first statement; properties and views are always selected by
// database id.
std::expected<DatabaseLoader, std::string> DatabaseLoader::prepare(Connection& connection, DatabaseLookup lookup) {
  auto database = connection.prepare(lookup == DatabaseLookup::by_id ? kSelectDatabaseById : kSelectDatabaseByPage);
  if (!database) return std::unexpected(database.error());
  auto properties = connection.prepare(kProperties.select_of_database);
  if (!properties) return std::unexpected(properties.error());
  auto views = connection.prepare(kViews.select_of_database);
  if (!views) return std::unexpected(views.error());
  return DatabaseLoader(std::move(*database), std::move(*properties), std::move(*views));
}

std::expected<Json, std::string> DatabaseLoader::load(std::string_view value) {
  // SQLite refuses to bind a statement that was stepped and not reset, so each statement is
  // rewound before its next use.
  rewind(database_);
  auto step = database_.bind(1, value).step();
  if (!step) return std::unexpected(step.error());
  // No match is an error with its own message, distinct from the row below that exists but cannot
  // be read.
  if (*step == Step::done) return std::unexpected(std::string(local_store::kNoRowsMessage));
  auto record = row_to_json(database_, kDatabaseColumns);
  if (!record) return std::unexpected(std::string("Invalid column type"));
  // The child lists need the database id, and value may be a page id, so it is taken from the
  // record just read.
  const std::string& id = (*record)["id"].get_ref<const std::string&>();

  rewind(properties_);
  properties_.bind(1, id);
  record->emplace(kProperties.record_key, local_store::read_list(properties_, [](const Statement& row) {
                    return child_row_to_json(kProperties, row);
                  }));
  rewind(views_);
  views_.bind(1, id);
  record->emplace(kViews.record_key,
                  local_store::read_list(views_, [](const Statement& row) { return child_row_to_json(kViews, row); }));
  return std::move(*record);
}

// For a single lookup; a caller with several ids keeps one DatabaseLoader instead, as preparing is
// repeated here on each call.
std::expected<std::string, std::string> load_database(Connection& connection, DatabaseLookup lookup,
                                                      std::string_view value) {
  auto loader = DatabaseLoader::prepare(connection, lookup);
  if (!loader) return std::unexpected(loader.error());
  auto record = loader->load(value);
  if (!record) return std::unexpected(record.error());
  return local_store::to_compact_json(*record);
}

std::expected<std::string, std::string> load_row(Connection& connection, std::string_view row_id) {
  auto statement = connection.prepare(kSelectRowById);
  if (!statement) return std::unexpected(statement.error());
  statement->bind(1, row_id);
  return local_store::read_one(*statement, database_row_to_json);
}

std::string_view text_member(const Json& record, std::string_view key) {
  // A literal, never a default view: binding a null data pointer would store SQL NULL.
  constexpr std::string_view kEmpty = "";
  // The argument may be any JSON value; an array or a number has no members and counts as having
  // none.
  if (!record.is_object()) return kEmpty;
  const auto it = record.find(key);
  // The view points into the record, so it must not outlive it or a change to that member.
  return it != record.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : kEmpty;
}

// Puts a new element after the largest position and does not fill gaps: with 1, 2 and 5 in use the
// result is 6. When no maximum can be read, as for a database without elements, it is 1.
double next_position(Connection& connection, std::string_view max_position_sql, std::string_view database_id) {
  constexpr double kFirstPosition = 1.0;
  auto statement = connection.prepare(max_position_sql);
  if (!statement) return kFirstPosition;
  auto step = statement->bind(1, database_id).step();
  if (!step || *step != Step::row) return kFirstPosition;
  const auto largest = statement->real(0);
  return largest ? *largest + 1.0 : kFirstPosition;
}

}  // namespace ombry::commands::databases
