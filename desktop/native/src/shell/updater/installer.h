// Replaces the installed program's files with the contents of a verified package in one atomic
// step: the package is unpacked into a staging directory beside the installation, which is then
// swapped with it (renameat2 RENAME_EXCHANGE). Any thread; one install at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shell/updater/release_manifest.h"

namespace ombry::shell::updater {

// Present in every installation made from a package; a directory without it (a build tree, say)
// is never replaced. Its first line is "Ombry VERSION"; an installation of the system's package
// manager adds the line "form: deb".
inline constexpr const char* kInstallMarker = ".ombry-install";

struct InstallTarget {
  std::filesystem::path install_dir;  // the directory that holds the installed program
  std::string executable;             // the program's file name inside it
  InstallForm form = InstallForm::archive;
};

// The form that an installation's marker names (archive when it names none or is missing).
InstallForm install_form_of(const std::filesystem::path& install_dir);

// The installation of the running program: the directory of /proc/self/exe, and its form.
std::expected<InstallTarget, std::string> running_install_target();

// Unpacks `package` and swaps it in. On failure the installation is left exactly as it was and
// no staging files remain.
std::expected<void, std::string> install_package(const std::filesystem::path& package, const InstallTarget& target);

}  // namespace ombry::shell::updater
