// The update flow: read the release manifest at the feed, and download, verify and install a
// newer release, then start the new program in place of this process. Thread-safe; the calls
// block on the network, so they run on worker threads.
#pragma once

#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/updater/installer.h"
#include "shell/updater/release_manifest.h"
#include "shell/updater/updater_commands.h"

namespace ombry::shell::updater {

struct UpdaterLimits {
  std::size_t manifest_bytes = 1 << 20;
  std::size_t package_bytes = std::size_t{1} << 30;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, InstallTarget target, UpdaterLimits limits = {});

  // The release at the feed when it is newer than the running version, else nullopt. Without a
  // configured public key nothing is reported: such an update could never be verified.
  std::expected<std::optional<ReleaseManifest>, std::string> check();

  // Downloads the package of this installation's form from the release found by the last check
  // (checking again when there was none), verifies its signature against the public key, and only
  // then replaces the installed files: in place for an archive installation, through the system's
  // package installer (waiting for it) for a package-managed one.
  std::expected<ReleaseManifest, std::string> download_and_install();

  const InstallTarget& target() const { return target_; }

 private:
  std::expected<std::optional<ReleaseManifest>, std::string> check_locked();

  const UpdaterSettings settings_;
  const InstallTarget target_;
  const UpdaterLimits limits_;
  std::mutex mutex_;
  std::optional<ReleaseManifest> pending_;
};

// This process's command line, to start the new program with the same arguments.
std::vector<std::string> running_arguments();

// Replaces this process with the installed program; returns only on failure.
std::string restart_into(const InstallTarget& target, const std::vector<std::string>& arguments);

}  // namespace ombry::shell::updater
