// The local database: location, start-up batches and the schema. Start-up thread only.
#include "local_store/local_database.h"

#include <system_error>

#include "shell/app_paths.h"

namespace ombry::local_store {
namespace {

// Created idempotently at every start; there is no schema version.
constexpr const char* kLocalSchema = R"sql(
CREATE TABLE IF NOT EXISTS local_user (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    is_admin INTEGER NOT NULL DEFAULT 0,
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    slug TEXT NOT NULL,
    owner_id TEXT NOT NULL,
    role TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT '',
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS pages (
    id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    parent_id TEXT,
    title TEXT NOT NULL DEFAULT '',
    icon TEXT NOT NULL DEFAULT '',
    cover_image TEXT NOT NULL DEFAULT '',
    content TEXT,
    position REAL NOT NULL DEFAULT 0,
    page_type TEXT NOT NULL DEFAULT 'document',
    page_width TEXT NOT NULL DEFAULT 'lg',
    created_by TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    locked_by TEXT,
    locked_at TEXT,
    locked_by_name TEXT,
    cached_at TEXT NOT NULL DEFAULT (datetime('now')),
    dirty INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS yjs_documents (
    page_id TEXT PRIMARY KEY,
    state BLOB,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS databases (
    id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    page_id TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    created_by TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS database_properties (
    id TEXT PRIMARY KEY,
    database_id TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    config TEXT NOT NULL DEFAULT '{}',
    position REAL NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (database_id) REFERENCES databases(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS database_rows (
    id TEXT PRIMARY KEY,
    database_id TEXT NOT NULL,
    cells TEXT NOT NULL DEFAULT '{}',
    position REAL NOT NULL DEFAULT 0,
    created_by TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    dirty INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (database_id) REFERENCES databases(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS database_views (
    id TEXT PRIMARY KEY,
    database_id TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    config TEXT NOT NULL DEFAULT '{}',
    position REAL NOT NULL DEFAULT 0,
    created_by TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (database_id) REFERENCES databases(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS favorites (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    page_id TEXT NOT NULL,
    position REAL NOT NULL DEFAULT 0,
    page_title TEXT NOT NULL DEFAULT '',
    page_icon TEXT NOT NULL DEFAULT '',
    page_type TEXT NOT NULL DEFAULT 'document',
    page_workspace_id TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS cached_files (
    id TEXT PRIMARY KEY,
    local_path TEXT NOT NULL,
    filename TEXT NOT NULL,
    content_type TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    server_url TEXT NOT NULL DEFAULT '',
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS sync_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    operation TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    payload TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    retries INTEGER NOT NULL DEFAULT 0,
    last_error TEXT
);
CREATE INDEX IF NOT EXISTS idx_pages_workspace ON pages(workspace_id);
CREATE INDEX IF NOT EXISTS idx_pages_parent ON pages(parent_id);
CREATE INDEX IF NOT EXISTS idx_db_rows_database ON database_rows(database_id);
CREATE INDEX IF NOT EXISTS idx_db_props_database ON database_properties(database_id);
CREATE INDEX IF NOT EXISTS idx_db_views_database ON database_views(database_id);
CREATE INDEX IF NOT EXISTS idx_sync_queue_created ON sync_queue(created_at);
CREATE INDEX IF NOT EXISTS idx_pages_dirty ON pages(dirty) WHERE dirty = 1;
CREATE INDEX IF NOT EXISTS idx_db_rows_dirty ON database_rows(dirty) WHERE dirty = 1;
)sql";

}  // namespace

// The steps build on one another: directory, file, pool, then three batches on one borrowed
// connection. The first failure ends the sequence and its message goes back unchanged. What
// earlier steps left on disk stays there, and the next start runs over it again, because each
// schema statement is skipped when its table or index exists.
std::expected<std::shared_ptr<DbPool>, std::string> open_local_database(const std::filesystem::path& app_data_dir,
                                                                        PoolSettings settings) {
  // This has to come first, since SQLite can create a missing database file but not a missing
  // parent directory.
  if (auto dir = shell::ensure_private_dir(app_data_dir); !dir) return std::unexpected(dir.error());
  // SQLite gives the -wal and -shm files the database file's mode.
  const auto file = app_data_dir / kDatabaseFileName;
  // The file has to exist before a connection is opened. Connection::open passes
  // SQLITE_OPEN_CREATE, so SQLite would otherwise create the file itself with its default mode,
  // and the -wal and -shm files would follow that mode. A zero-length file is no obstacle, because
  // SQLite takes it for a new, empty database.
  if (auto created = shell::ensure_private_file(file); !created) return std::unexpected(created.error());

  // Start-up can block here and again in get() below, each for up to connection_timeout. With the
  // default of 30 seconds that is about a minute at worst before an error comes back.
  auto pool = DbPool::create(file, settings);
  if (!pool) return std::unexpected(pool.error());
  {
    // One connection is enough for the set-up, because WAL mode and the tables are stored in the
    // database file and so reach the other connections too. The enclosing block gives the
    // connection back before the pool is handed to the caller.
    auto connection = (*pool)->get();
    if (!connection) return std::unexpected(connection.error());
    for (const char* batch : {"PRAGMA journal_mode=WAL;", "PRAGMA foreign_keys=ON;", kLocalSchema}) {
      // The schema text has no BEGIN, so each of its statements commits by itself, and a failure
      // halfway keeps the tables created before it.
      if (auto done = (*connection)->execute_batch(batch); !done) return std::unexpected(done.error());
    }
  }
  return pool;
}

}  // namespace ombry::local_store
