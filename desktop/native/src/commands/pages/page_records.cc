// Page rows and their records. The thread that holds the connection.
#include "commands/pages/page_records.h"

namespace ombry::commands::pages {

using namespace local_store;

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
  auto done = upsert.execute();
  (void)upsert.reset();
  return done;
}

std::optional<Json> page_row_to_json(const Statement& row) {
  auto id = column_text(row, 0);
  auto workspace_id = column_text(row, 1);
  auto parent_id = column_optional_text(row, 2);
  auto title = column_text(row, 3);
  auto icon = column_text(row, 4);
  auto cover_image = column_text(row, 5);
  auto content = column_json(row, 6);
  auto position = column_real(row, 7);
  auto page_type = column_text(row, 8);
  auto page_width = column_text(row, 9);
  auto created_by = column_text(row, 10);
  auto created_at = column_text(row, 11);
  auto updated_at = column_text(row, 12);
  auto locked_by = column_optional_text(row, 13);
  auto locked_at = column_optional_text(row, 14);
  auto locked_by_name = column_optional_text(row, 15);
  if (!id || !workspace_id || !parent_id || !title || !icon || !cover_image || !content || !position ||
      !page_type || !page_width || !created_by || !created_at || !updated_at || !locked_by ||
      !locked_at || !locked_by_name) {
    return std::nullopt;
  }
  Json record = Json::object();
  record["content"] = std::move(*content);
  record["cover_image"] = std::move(*cover_image);
  record["created_at"] = std::move(*created_at);
  record["created_by"] = std::move(*created_by);
  record["icon"] = std::move(*icon);
  record["id"] = std::move(*id);
  record["locked_at"] = std::move(*locked_at);
  record["locked_by"] = std::move(*locked_by);
  record["locked_by_name"] = std::move(*locked_by_name);
  record["page_type"] = std::move(*page_type);
  record["page_width"] = std::move(*page_width);
  record["parent_id"] = std::move(*parent_id);
  record["position"] = std::move(*position);
  record["title"] = std::move(*title);
  record["updated_at"] = std::move(*updated_at);
  record["workspace_id"] = std::move(*workspace_id);
  return record;
}

}  // namespace ombry::commands::pages
