// Removal of records created and deleted while offline: the pair query and the per-pair deletes
// shared by compact_sync_queue and the sync engine. The thread that holds the connection.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "local_store/sqlite.h"

namespace ombry::commands::sync {

struct CompactionPair {
  std::string entity_type;
  std::string entity_id;
};

enum class PairRows {
  grouped,           // each (type, id) once
  per_create_entry,  // once for every create entry of the pair
};

// Every (type, id) with an operation LIKE 'create%' and one LIKE 'delete%', read completely
// before anything is deleted. Rows that are not two texts are left out.
std::expected<std::vector<CompactionPair>, std::string> read_compaction_pairs(local_store::Connection& connection,
                                                                              PairRows rows);

// The deletes of one compaction, each statement prepared once and reused for every pair. Prepare
// it inside the write transaction that runs the deletes: it reads the ids of the entries to
// delete up front, which stay the queue's as long as no other connection can write.
class PairDeleter {
 public:
  static std::expected<PairDeleter, std::string> prepare(local_store::Connection& connection);

  // Deletes every queue entry of the pair, whatever its operation; the number deleted.
  std::expected<std::int64_t, std::string> delete_entries(const CompactionPair& pair);
  // Deletes the pair's page, row or favourite record; other types have no local record.
  std::expected<void, std::string> delete_local_record(const CompactionPair& pair);

 private:
  using PairKey = std::pair<std::string, std::string>;
  struct PairHash {
    std::size_t operator()(const PairKey& key) const {
      return std::hash<std::string>{}(key.first) * 31 ^ std::hash<std::string>{}(key.second);
    }
  };
  // The JSON array text of the ids of each (type, id)'s entries.
  using EntryIds = std::unordered_map<PairKey, std::string, PairHash>;

  PairDeleter(local_store::Connection& connection, local_store::Statement entries, EntryIds ids)
      : connection_(&connection), entries_(std::move(entries)), ids_(std::move(ids)) {}
  local_store::Connection* connection_;
  local_store::Statement entries_;
  EntryIds ids_;
  std::optional<local_store::Statement> pages_, rows_, favorites_;
};

}  // namespace ombry::commands::sync
