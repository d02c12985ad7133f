// Appends a local edit's entry to sync_queue. The thread that holds the connection.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "local_store/sqlite.h"

namespace ombry::local_store {

// The operation and entity type of a queue entry are written into the statement as SQL literals;
// only the code's own constants may be passed, never outside input.
struct QueueKind {
  std::string_view operation;
  std::string_view entity_type;
};

namespace queue_kind {
inline constexpr QueueKind create_page{"createPage", "page"};
inline constexpr QueueKind update_page{"updatePage", "page"};
inline constexpr QueueKind delete_page{"deletePage", "page"};
inline constexpr QueueKind create_row{"createRow", "row"};
inline constexpr QueueKind update_row{"updateRow", "row"};
inline constexpr QueueKind delete_row{"deleteRow", "row"};
inline constexpr QueueKind create_property{"createProperty", "property"};
inline constexpr QueueKind update_property{"updateProperty", "property"};
inline constexpr QueueKind delete_property{"deleteProperty", "property"};
inline constexpr QueueKind create_view{"createView", "view"};
inline constexpr QueueKind update_view{"updateView", "view"};
inline constexpr QueueKind delete_view{"deleteView", "view"};
inline constexpr QueueKind add_favorite{"addFavorite", "favorite"};
inline constexpr QueueKind remove_favorite{"removeFavorite", "favorite"};
}  // namespace queue_kind

// INSERT INTO sync_queue (operation, entity_type, entity_id, payload)
// VALUES ('<operation>', '<entity type>', ?1, ?2)
std::expected<void, std::string> append_queue_entry(Connection& connection, QueueKind kind, std::string_view entity_id,
                                                    std::string_view payload);

}  // namespace ombry::local_store
