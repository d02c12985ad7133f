// The ombry-local scheme handler. Command thread.
#include "protocol/local_file_scheme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "file_cache/file_io.h"  // kTemporaryPrefix
#include "file_cache/utf8_text.h"
#include "local_store/db_pool.h"
#include "protocol/file_response_policy.h"

namespace ombry::protocol {
namespace {

using shell::SchemeResponse;

constexpr std::string_view kHostPrefix = "ombry-local://localhost";
// The third column says whether cached_at needs writing: a row already touched this second (an
// image shown many times on a page) costs no write transaction.
constexpr const char* kSelectSql =
    "SELECT local_path, content_type, cached_at IS NOT datetime('now') FROM cached_files WHERE id = ?1";
constexpr const char* kTouchSql = "UPDATE cached_files SET cached_at = datetime('now') WHERE id = ?1";

// The rest after the host with every leading '/' removed; query strings, trailing slashes and
// percent-escapes stay part of the id.
std::string_view request_id(std::string_view uri) {
  if (!uri.starts_with(kHostPrefix)) return {};
  std::string_view id = uri.substr(kHostPrefix.size());
  const auto first = id.find_first_not_of('/');
  return first == std::string_view::npos ? std::string_view() : id.substr(first);
}

// Visible ASCII, space, tab and obs-text: anything else could split or corrupt the headers.
bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// The file opened for streaming; only regular files are served.
shell::FileBodyPtr open_body(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<const shell::FileBody>(fd, static_cast<std::uint64_t>(info.st_size));
}

SchemeResponse file_response(std::string content_type, const std::filesystem::path& file) {
  if (!is_valid_header_value(content_type)) return not_found_response();
  auto body = open_body(file);
  if (!body) return not_found_response();
  return {.status = 200, .headers = file_headers(std::move(content_type)), .body = std::move(body)};
}

struct Row {
  std::string local_path;
  std::string content_type;
  bool stale = true;
};

std::optional<Row> find_row(local_store::Connection& connection, std::string_view id) {
  auto statement = connection.prepare(kSelectSql);
  if (!statement) return std::nullopt;
  statement->bind(1, id);
  auto step = statement->step();
  if (!step || *step != local_store::Step::row) return std::nullopt;
  auto local_path = statement->text(0);
  auto content_type = statement->text(1);
  if (!local_path || !content_type) return std::nullopt;
  return Row{std::move(*local_path), std::move(*content_type), statement->integer(2).value_or(1) != 0};
}

SchemeResponse serve_row(const shell::AppHandle& app, local_store::Connection& connection, std::string_view id,
                         Row row) {
  // Marks the file as used before the read, also when the read then fails.
  if (row.stale) {
    if (auto touch = connection.prepare(kTouchSql)) {
      touch->bind(1, id);
      (void)touch->execute();
    }
  }
  auto data_dir = app.app_data_dir();
  if (!data_dir) return not_found_response();
  return file_response(std::move(row.content_type), *data_dir / "files" / row.local_path);
}

// A pending upload whose row is gone, or one asked for by its stored name: the first file of
// files/pending, in listing order, whose name begins with the id.
SchemeResponse serve_pending_by_prefix(const shell::AppHandle& app, std::string_view id) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return not_found_response();
  std::error_code error;
  std::filesystem::directory_iterator entries(*data_dir / "files" / "pending", error);
  if (error) return not_found_response();
  for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) break;
    const std::string name = file_cache::to_valid_utf8(entries->path().filename().native());
    // Half-written files left by a crash are never served.
    if (name.starts_with(file_cache::kTemporaryPrefix) || !name.starts_with(id)) continue;
    return file_response(std::string(mime_type_for_extension(name)), entries->path());
  }
  return not_found_response();
}

}  // namespace

SchemeResponse not_found_response() {
  return {.status = 404, .headers = {{"Content-Type", "text/plain"}}, .body = "not found"};
}

SchemeResponse handle_local_file_request(const shell::AppHandle& app, const shell::SchemeRequest& request) {
  const std::string_view id = request_id(request.uri);
  // Another origin learns nothing, not even whether the id exists.
  if (id.empty() || !is_app_request(request.headers)) return not_found_response();
  const auto pool = app.state().get<local_store::DbPool>();
  if (!pool) return not_found_response();
  auto connection = pool->get();  // held until the answer is built
  if (!connection) return not_found_response();
  if (auto row = find_row(**connection, id)) return serve_row(app, **connection, id, std::move(*row));
  return serve_pending_by_prefix(app, id);
}

}  // namespace ombry::protocol
