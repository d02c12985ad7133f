// Registration of the database cache commands. Start-up thread.
#include "commands/databases/database_cache.h"
#include "commands/databases/property_view_edits.h"
#include "commands/databases/row_cache.h"
#include "lib/command_table.h"

namespace ombry::commands::databases {

// Appends the commands for databases, rows, properties and views to the table, each with its
// function and argument names. The names follow the function's parameters after the pool, so a
// changed parameter list has to be changed here as well. Most entries differ only in these names,
// which makes their order the thing to check when one is added.
void add_database_commands(CommandTable& table) {
  table.push_back(pool_command("cache_database", &cache_database, {"database"}));
  table.push_back(pool_command("get_cached_database", &get_cached_database, {"database_id"}));
  table.push_back(pool_command("get_cached_database_by_page", &get_cached_database_by_page, {"page_id"}));
  table.push_back(pool_command("get_cached_databases", &get_cached_databases, {"workspace_id"}));
  // Rows have commands of their own: cache_database leaves stored rows alone, and the database
  // record it is read back as holds properties and views but no rows.
  table.push_back(pool_command("cache_database_rows", &cache_database_rows, {"database_id", "rows"}));
  table.push_back(pool_command("get_cached_database_rows", &get_cached_database_rows, {"database_id"}));
  table.push_back(
      pool_command("create_row_locally", &create_row_locally, {"row_id", "database_id", "cells", "created_by"}));
  table.push_back(
      pool_command("update_row_locally", &update_row_locally, {"database_id", "row_id", "cells", "position", "base"}));
  table.push_back(pool_command("delete_row_locally", &delete_row_locally, {"database_id", "row_id", "base"}));
  table.push_back(pool_command("create_property_locally", &create_property_locally,
                               {"property_id", "database_id", "name", "property_type", "config"}));
  // An update passes its changes as the one argument params, while the create command above names
  // each field.
  table.push_back(
      pool_command("update_property_locally", &update_property_locally, {"database_id", "property_id", "params"}));
  table.push_back(pool_command("delete_property_locally", &delete_property_locally, {"database_id", "property_id"}));
  table.push_back(pool_command("create_view_locally", &create_view_locally,
                               {"view_id", "database_id", "name", "view_type", "config", "created_by"}));
  table.push_back(pool_command("update_view_locally", &update_view_locally, {"database_id", "view_id", "params"}));
  table.push_back(pool_command("delete_view_locally", &delete_view_locally, {"database_id", "view_id"}));
}

}  // namespace ombry::commands::databases
