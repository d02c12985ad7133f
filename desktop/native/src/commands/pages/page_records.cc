// Page rows and their records. The thread that holds the connection.
#include "commands/pages/page_records.h"

namespace ombry::commands::pages {

using namespace local_store;

// The bind numbers are tied to kUpsertPageSql. A new column has to be added there, in this chain,
// in kPageMembers, in upsert_page_record and in the selects with page_row_to_json, or values land
// in the wrong column.
std::expected<void, std::string> upsert_page_json(Statement& upsert, const Json& page) {
  upsert.bind(1, member_text(page, "id"))
      .bind(2, member_text(page, "workspace_id"))
      .bind(3, member_optional_text(page, "parent_id"))
      .bind(4, member_text(page, "title"))
      .bind(5, member_text(page, "icon"))
      .bind(6, member_text(page, "cover_image"))
      .bind(7, member_json_text(page, "content"))
      .bind(8, member_number(page, "position"))
      .bind(9, member_text(page, "page_type", "document"))
      .bind(10, member_text(page, "page_width", "lg"))
      .bind(11, member_text(page, "created_by"))
      .bind(12, member_text(page, "created_at"))
      .bind(13, member_text(page, "updated_at"))
      .bind(14, member_optional_text(page, "locked_by"))
      .bind(15, member_optional_text(page, "locked_at"))
      .bind(16, member_optional_text(page, "locked_by_name"));
  // The outcome is kept before the reset, and the reset runs after a failure too, so one page that
  // fails does not leave the statement unusable for the next.
  auto done = upsert.execute();
  (void)upsert.reset();
  return done;
}

namespace {

// The order is a contract: upsert_page_record reads the values by index, so entry n feeds
// parameter n + 1. For example, position stands at index 7 and is bound to ?8. content has the
// json kind because its value is kept as JSON text, not as a plain string.
constexpr MemberSpec kPageMembers[] = {{"id"},
                                       {"workspace_id"},
                                       {"parent_id"},
                                       {"title"},
                                       {"icon"},
                                       {"cover_image"},
                                       {"content", MemberKind::json},
                                       {"position"},
                                       {"page_type"},
                                       {"page_width"},
                                       {"created_by"},
                                       {"created_at"},
                                       {"updated_at"},
                                       {"locked_by"},
                                       {"locked_at"},
                                       {"locked_by_name"}};

}  // namespace

// The span points at a constant array with static storage, so callers may keep it as long as they
// like.
std::span<const MemberSpec> page_members() { return kPageMembers; }

// `page` must hold the 16 values in the order of kPageMembers. The defaults ("document", "lg",
// empty texts) have to stay equal to those in upsert_page_json, so that a page is cached the same
// way whichever of the two reads it.
std::expected<void, std::string> upsert_page_record(Statement& upsert, std::span<const MemberValue> page) {
  upsert.bind(1, page[0].text_or(""))
      .bind(2, page[1].text_or(""))
      .bind_optional(3, page[2].optional_text())
      .bind(4, page[3].text_or(""))
      .bind(5, page[4].text_or(""))
      .bind(6, page[5].text_or(""))
      .bind_optional(7, page[6].json_text())
      .bind(8, page[7].number_or_zero())
      .bind(9, page[8].text_or("document"))
      .bind(10, page[9].text_or("lg"))
      .bind(11, page[10].text_or(""))
      .bind(12, page[11].text_or(""))
      .bind(13, page[12].text_or(""))
      .bind_optional(14, page[13].optional_text())
      .bind_optional(15, page[14].optional_text())
      .bind_optional(16, page[15].optional_text());
  auto done = upsert.execute();
  (void)upsert.reset();
  return done;
}

// A failing column returns at once, after the object was opened and perhaps some keys were
// written, so on false the caller must not use `out` as a finished record.
bool page_row_to_json(RecordWriter& out, const Statement& row) {
  // Keys in ascending byte order; the numbers are the select's columns.
  out.begin_object();
  out.key("content");
  // Select columns count from 0 and upsert parameters from 1, so content is column 6 here and ?7
  // in the upsert.
  if (!out.json_column(row, 6)) return false;
  out.key("cover_image");
  if (!out.text_column(row, 5)) return false;
  out.key("created_at");
  if (!out.text_column(row, 11)) return false;
  out.key("created_by");
  if (!out.text_column(row, 10)) return false;
  out.key("icon");
  if (!out.text_column(row, 4)) return false;
  out.key("id");
  if (!out.text_column(row, 0)) return false;
  out.key("locked_at");
  // The optional reads belong to the columns that the upserts bind as optional texts: parent_id
  // and the three lock columns.
  if (!out.optional_text_column(row, 14)) return false;
  out.key("locked_by");
  if (!out.optional_text_column(row, 13)) return false;
  out.key("locked_by_name");
  if (!out.optional_text_column(row, 15)) return false;
  out.key("page_type");
  if (!out.text_column(row, 8)) return false;
  out.key("page_width");
  if (!out.text_column(row, 9)) return false;
  out.key("parent_id");
  if (!out.optional_text_column(row, 2)) return false;
  out.key("position");
  // position is a real number, as update_page_locally stores it as a double; an integer read would
  // lose a position such as 1.5.
  if (!out.real_column(row, 7)) return false;
  out.key("title");
  if (!out.text_column(row, 3)) return false;
  out.key("updated_at");
  if (!out.text_column(row, 12)) return false;
  out.key("workspace_id");
  if (!out.text_column(row, 1)) return false;
  out.end_object();
  return true;
}

}  // namespace ombry::commands::pages
