// The engine's own work on the sync queue: counting it and compacting it. The engine thread; each
// call takes one pooled connection and gives it back before returning.
#pragma once

#include <cstdint>

#include "local_store/db_pool.h"

namespace ombry::sync_engine {

// The number of queue entries; any failure counts as 0.
std::int64_t count_sync_queue(local_store::DbPool& db);

// Removes the entries and local records of everything created and deleted while offline. Pairs
// are not grouped and every failure is ignored: the queue is left as far as it got.
void compact_queue_in_engine(local_store::DbPool& db);

}  // namespace ombry::sync_engine
