// Atomic replacement of the installed files. Worker threads.
#include "shell/updater/installer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "shell/updater/package_archive.h"

namespace ombry::shell::updater {
namespace {

namespace fs = std::filesystem;

// Finds where the running program is installed and replaces that directory as a whole. The new
// files are unpacked into a guarded staging directory, checked there, given the installed
// directory's mode and then exchanged with it. Until the exchange, an early return only drops the
// staging directory; after it, the same guard drops the old files.
std::string errno_text() { return std::strerror(errno); }

// Makes the directory's entries durable, as far as the system allows: failures are not reported
// and do not stop an install.
void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes the staging directory unless released (after the swap it holds the old files, which
// are removed the same way).
class StagingDir {
 public:
  // The directory shares the installation's parent because a rename cannot cross file systems. For
  // /opt/app the pattern is /opt/.app.update-XXXXXX.
  static std::expected<StagingDir, std::string> create_beside(const fs::path& install_dir) {
    // Appended rather than concatenated: GCC 12 misreads "." + name + "..." at -O3 (-Wrestrict).
    std::string name = ".";
    name += install_dir.filename().string();
    name += ".update-XXXXXX";
    std::string pattern = (install_dir.parent_path() / name).string();
    // mkdtemp writes the chosen name over the X's, so `pattern` holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      return std::unexpected("cannot create a staging directory beside " + install_dir.string() + ": " + errno_text());
    }
    return StagingDir(fs::path(pattern));
  }
  // The source must end up with an empty path, or its destructor would delete the directory that
  // the new guard still uses.
  StagingDir(StagingDir&& other) noexcept : path_(std::exchange(other.path_, fs::path())) {}
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;
  ~StagingDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit StagingDir(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

}  // namespace

// The whole line must match. A marker that cannot be opened yields no lines and so means archive.
InstallForm install_form_of(const fs::path& install_dir) {
  std::ifstream marker(install_dir / kInstallMarker);
  for (std::string line; std::getline(marker, line);) {
    if (line == "form: deb") return InstallForm::deb;
  }
  return InstallForm::archive;
}

// Call this before an install: the link follows the running file, which the exchange moves to the
// staging path.
std::expected<InstallTarget, std::string> running_install_target() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the running program: " + error.message());
  return InstallTarget{.install_dir = exe.parent_path(),
                       .executable = exe.filename().string(),
                       .form = install_form_of(exe.parent_path())};
}

std::expected<void, std::string> install_package(const fs::path& package, const InstallTarget& target) {
  std::error_code error;
  if (!fs::is_regular_file(target.install_dir / kInstallMarker, error)) {
    return std::unexpected("this copy of Ombry was not installed from a package, so updates are not applied: " +
                           target.install_dir.string());
  }
  auto staging = StagingDir::create_beside(target.install_dir);
  if (!staging) return std::unexpected(staging.error());
  if (auto extracted = extract_package(package, staging->path()); !extracted) return extracted;

  const fs::path new_program = staging->path() / target.executable;
  struct stat info {};
  // Checked before the exchange, since a package without a runnable program would leave nothing to
  // start.
  if (::stat(new_program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
    return std::unexpected("update package does not hold the program " + target.executable);
  }
  // Without the marker, the next update would be refused by the check at the top.
  if (!fs::is_regular_file(staging->path() / kInstallMarker, error)) {
    return std::unexpected(std::string("update package is not an installation (no ") + kInstallMarker + ")");
  }
  struct stat installed {};
  // mkdtemp creates the directory with mode 0700, so other users would lose access to the program.
  // The mask drops the file type bits.
  if (::stat(target.install_dir.c_str(), &installed) == 0) ::chmod(staging->path().c_str(), installed.st_mode & 07777);
  sync_directory(staging->path());

  // The exchange needs both paths to exist, and leaves no moment at which the installation path is
  // missing.
  if (::renameat2(AT_FDCWD, staging->path().c_str(), AT_FDCWD, target.install_dir.c_str(), RENAME_EXCHANGE) != 0) {
    return std::unexpected("cannot replace the installed files: " + errno_text());
  }
  // The exchange changed two entries of the parent directory, so the parent is what has to reach
  // the disk.
  sync_directory(target.install_dir.parent_path());
  // The staging path now holds the previous files; the guard removes them.
  return {};
}

}  // namespace ombry::shell::updater
