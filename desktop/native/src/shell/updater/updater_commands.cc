// Updater commands. Start-up thread registers them; the handlers run on worker threads, since a
// download must not hold up the command thread.
#include "shell/updater/updater_commands.h"

#include <memory>

#include "shell/updater/updater.h"

namespace ombry::shell {

namespace {

Json release_answer(const updater::ReleaseManifest& release, const std::string& current_version) {
  return Json{{"version", release.version},
              {"date", release.date},
              {"body", release.notes},
              {"current_version", current_version}};
}

}  // namespace

void add_updater_commands(CommandTable& table, const UpdaterSettings& settings) {
  // Where the running program is installed; an unknown location only fails an install.
  auto target = updater::running_install_target();
  auto shared = std::make_shared<updater::Updater>(settings, target.value_or(updater::InstallTarget{}));

  table.push_back({"updater.check", true, [shared, settings](const AppHandle&, Payload&) -> Answer {
                     auto found = shared->check();
                     if (!found) return std::unexpected(found.error());
                     if (!*found) return Json(nullptr);
                     return release_answer(**found, settings.current_version);
                   }});

  // On success the new program replaces this process, so the answer never arrives; the web
  // application's restart request after it is not needed here.
  table.push_back({"updater.install", true, [shared](const AppHandle&, Payload&) -> Answer {
                     if (shared->target().install_dir.empty()) {
                       return std::unexpected(std::string("cannot find the running program's installation"));
                     }
                     const auto arguments = updater::running_arguments();
                     auto installed = shared->download_and_install();
                     if (!installed) return std::unexpected(installed.error());
                     return std::unexpected(updater::restart_into(shared->target(), arguments));
                   }});
}

}  // namespace ombry::shell
