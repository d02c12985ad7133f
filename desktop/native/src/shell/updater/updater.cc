// Update check, download, verification and install. Worker threads.
#include "shell/updater/updater.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>
#include <iterator>

#include "shell/updater/download.h"
#include "shell/updater/minisign.h"
#include "shell/updater/system_installer.h"

namespace ombry::shell::updater {
namespace {

namespace fs = std::filesystem;

// A private directory for the download, removed with everything in it.
class DownloadDir {
 public:
  // Each call makes a new directory with a unique name; the object returned owns it and removes it
  // when destroyed.
  static std::expected<DownloadDir, std::string> create() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return std::unexpected("no temporary directory for the download: " + error.message());
    std::string pattern = (base / "ombry-update-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself with the name it chose, and opens the directory
    // to the current user only.
    if (::mkdtemp(pattern.data()) == nullptr)
      return std::unexpected("cannot create a download directory: " + std::string(std::strerror(errno)));
    return DownloadDir(fs::path(pattern));
  }
  // Empties the source's path explicitly, so that its destructor does not delete the directory the
  // new object now owns.
  DownloadDir(DownloadDir&& other) noexcept : path_(std::exchange(other.path_, fs::path())) {}
  DownloadDir(const DownloadDir&) = delete;
  DownloadDir& operator=(const DownloadDir&) = delete;
  ~DownloadDir() {
    if (path_.empty()) return;
    // A destructor has no way to report a failure, so what cannot be removed stays behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit DownloadDir(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// The version in the signature's verified trusted comment must be the manifest's own.
std::expected<void, std::string> check_signed_version(const MinisignPublicKey& key, const ReleaseManifest& release,
                                                      const ReleasePackage& package) {
  const auto comment = verified_trusted_comment(key, package.signature);
  if (!comment) return std::unexpected(comment.error());
  const auto version = version_in_trusted_comment(*comment);
  if (!version) return std::unexpected(version.error());
  // The texts must match exactly, not just in order: "v0.2.0" and "0.2.0" are different here.
  if (*version != release.version) {
    return std::unexpected("update signature is for version " + *version + ", not the manifest's " + release.version);
  }
  return {};
}

}  // namespace

Updater::Updater(UpdaterSettings settings, InstallTarget target, UpdaterLimits limits)
    : settings_(std::move(settings)), target_(std::move(target)), limits_(limits) {}

std::expected<std::optional<ReleaseManifest>, std::string> Updater::check() {
  const std::lock_guard lock(mutex_);
  return check_locked();
}

// The caller must hold mutex_. It is separate from check because download_and_install already
// holds the lock, and std::mutex cannot be locked twice by one thread.
std::expected<std::optional<ReleaseManifest>, std::string> Updater::check_locked() {
  const auto key = parse_public_key(settings_.pubkey);
  if (!key) return std::unexpected(key.error());
  if (settings_.endpoint.empty()) return std::unexpected(std::string("no update feed is configured"));
  auto text = fetch_text(settings_.endpoint, limits_.manifest_bytes);
  if (!text) return std::unexpected(text.error());
  auto manifest = parse_release_manifest(*text);
  if (!manifest) return std::unexpected(manifest.error());
  const auto order = compare_versions(manifest->version, settings_.current_version);
  if (!order) return std::unexpected(order.error());
  // An error before this point leaves an earlier find in place; from here on, only a release that
  // passes every check below is kept.
  pending_.reset();
  // An equal or older release is a successful answer with no value, not an error.
  if (*order != std::strong_ordering::greater) return std::optional<ReleaseManifest>();
  const ReleasePackage* package = manifest->package_for(target_.form);
  if (package == nullptr) {
    return std::unexpected("release " + manifest->version + " has no " + std::string(form_name(target_.form)) +
                           " package for this installation");
  }
  // The manifest is not signed: a release counts as newer only when the signed version says so.
  if (auto vouched = check_signed_version(*key, *manifest, *package); !vouched) {
    return std::unexpected(vouched.error());
  }
  pending_ = *manifest;
  return pending_;
}

// Holds the lock through download and install, so a check from another thread waits until both are
// over. After a failed download or install pending_ stays set, and the next call tries the same
// release without asking the feed again.
std::expected<ReleaseManifest, std::string> Updater::download_and_install() {
  const std::lock_guard lock(mutex_);
  const auto key = parse_public_key(settings_.pubkey);
  if (!key) return std::unexpected(key.error());
  if (!pending_) {
    auto found = check_locked();
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(std::string("no update is available"));
  }
  // A copy, because source points into it and it is still returned after pending_ is reset.
  const ReleaseManifest release = *pending_;
  // check_locked kept only a release with a package of this form.
  const ReleasePackage& source = *release.package_for(target_.form);

  // Lives until this function returns, so the package file is there while the installer reads it
  // and is gone afterwards, on failure too.
  auto dir = DownloadDir::create();
  if (!dir) return std::unexpected(dir.error());
  // The package manager takes a local file as a package only by its .deb name.
  const fs::path package = dir->path() / (target_.form == InstallForm::deb ? "update.deb" : "package.tar.gz");
  if (auto fetched = fetch_to_file(source.url, package, limits_.package_bytes); !fetched) {
    return std::unexpected(fetched.error());
  }
  // Nothing reaches the installation, or the system's installer, before this check.
  if (auto verified = verify_file_signature(*key, source.signature, package); !verified) {
    return std::unexpected(verified.error());
  }
  switch (target_.form) {
    case InstallForm::archive:
      if (auto installed = install_package(package, target_); !installed) return std::unexpected(installed.error());
      break;
    case InstallForm::deb:
      if (auto installed = run_system_installer(settings_.system_installer, package); !installed) {
        return std::unexpected(installed.error());
      }
      break;
  }
  pending_.reset();
  return release;
}

// The kernel ends each argument with a zero byte: "a", zero, "b", zero gives "a" and "b", and
// empty arguments are kept. If the file cannot be read the list is empty.
std::vector<std::string> running_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    // Without a closing zero byte end is npos; the count is then larger than what is left, and
    // substr stops at the end of the text.
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

std::string restart_into(const InstallTarget& target, const std::vector<std::string>& arguments) {
  const std::string program = (target.install_dir / target.executable).string();
  // The old arguments are passed on whole, including the first, but the file that runs is always
  // program. With no arguments, its path serves as the first one.
  std::vector<std::string> copy = arguments.empty() ? std::vector<std::string>{program} : arguments;
  std::vector<char*> argv;
  for (std::string& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // execv discards this process's memory, and with it any output still held in stdio buffers.
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed, since on success it does not return.
  return "cannot start the updated program: " + std::string(std::strerror(errno));
}

}  // namespace ombry::shell::updater
