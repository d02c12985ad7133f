// XDG base directories for the application's data and cache. Any thread.
#include "shell/app_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace ombry::shell {
namespace {

// Finds the user's data and cache directories from the environment, and creates or tightens paths
// so that only the owner has access. Both resolvers share one lookup, which tries the XDG
// variable, then HOME, and creates nothing on disk. Failures come back as text: the tree walk
// collects them and goes on past a single bad entry, while the other functions stop at the first.
std::expected<std::filesystem::path, std::string> xdg_dir(const char* variable, const char* home_fallback) {
  // The XDG rules ignore relative values.
  if (const char* value = std::getenv(variable); value && *value == '/') {
    return std::filesystem::path(value) / kAppIdentifier;
  }
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') {
    return std::unexpected(std::string("cannot resolve the home directory: neither ") + variable +
                           " nor HOME is set to an absolute path");
  }
  return std::filesystem::path(home) / home_fallback / kAppIdentifier;
}

constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string errno_message() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_app_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> resolve_app_cache_dir() {
  return xdg_dir("XDG_CACHE_HOME", ".cache");
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
  // The missing part of the path, outermost first; mkdir's mode is cut by the umask, chmod's is not.
  std::vector<std::filesystem::path> missing;
  // Climbs until a path exists. With only /home/u present, /home/u/a/b collects b and then a, and
  // the loop below makes them in reverse, a before b. A relative path ends the climb when its
  // parent becomes empty.
  for (std::filesystem::path at = dir; !at.empty() && ::access(at.c_str(), F_OK) != 0; at = at.parent_path()) {
    missing.push_back(at);
    // The root is its own parent, so without this the climb would never end if even the root
    // failed the check.
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because something else may create the folder between the check above and
    // this call.
    if (::mkdir(it->c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return std::unexpected(errno_message());
    if (::chmod(it->c_str(), kPrivateDirMode) != 0) return std::unexpected(errno_message());
  }
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return std::unexpected(errno_message());
  if (!S_ISDIR(info.st_mode)) return std::unexpected(std::error_code(ENOTDIR, std::generic_category()).message());
  // The mask takes in the setuid, setgid and sticky bits, so 02700 counts as different and is
  // reset too.
  if ((info.st_mode & 07777) != kPrivateDirMode && ::chmod(dir.c_str(), kPrivateDirMode) != 0) {
    return std::unexpected(errno_message());
  }
  return {};
}

std::expected<void, std::string> ensure_private_file(const std::filesystem::path& file) {
  // There is no O_TRUNC, so an existing file keeps its content. The mode given here applies only
  // to a newly created file, hence the fchmod below.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return std::unexpected(errno_message());
  struct stat info {};
  const bool ok =
      ::fstat(fd, &info) == 0 && ((info.st_mode & 07777) == kPrivateFileMode || ::fchmod(fd, kPrivateFileMode) == 0);
  // Read before close, which may overwrite errno.
  const std::string message = ok ? std::string() : errno_message();
  ::close(fd);
  if (!ok) return std::unexpected(message);
  return {};
}

// Clears all group and other bits: a folder requested with 0777 gets 0700, a file requested with
// 0666 gets 0600.
void restrict_new_files_to_owner() { ::umask(077); }

std::vector<std::string> make_tree_private(const std::filesystem::path& dir) {
  std::vector<std::string> failures;
  const auto tighten = [&](const std::filesystem::path& path, const struct stat& info) {
    const mode_t wanted = S_ISDIR(info.st_mode) ? kPrivateDirMode : kPrivateFileMode;
    if ((info.st_mode & 07777) == wanted) return;
    if (::chmod(path.c_str(), wanted) != 0) failures.push_back(path.string() + ": " + errno_message());
  };
  struct stat top {};
  // lstat describes a link itself, so a link passed as the top folder fails the directory test
  // below and is left alone.
  if (::lstat(dir.c_str(), &top) != 0) {
    if (errno != ENOENT) failures.push_back(dir.string() + ": " + errno_message());
    return failures;
  }
  if (!S_ISDIR(top.st_mode)) return failures;
  tighten(dir, top);
  std::error_code error;
  // Folders are opened as they are met, so a folder closed to the user is tightened first.
  std::filesystem::recursive_directory_iterator it(dir, std::filesystem::directory_options::none, error);
  if (error) failures.push_back(dir.string() + ": " + error.message());
  for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) {
      failures.push_back(it->path().string() + ": " + errno_message());
      // Skips one unreadable entry only; the loop's increment still runs. An error from the
      // increment itself ends the walk.
      continue;
    }
    // Sockets, pipes and links keep their modes; a link is never followed.
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) tighten(it->path(), info);
  }
  if (error) failures.push_back(dir.string() + ": " + error.message());
  return failures;
}

}  // namespace ombry::shell
