// ombry-update-host: runs the updater of an installed copy of itself against a feed, then starts
// the installed program in its place, as the desktop program does. Test builds only.
//   ombry-update-host --feed URL --pubkey KEY --current VERSION
// Exit: 3 no update, 4 check failed, 5 install failed, 6 restart failed (messages on stderr).
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/updater/updater.h"

int main(int argc, char** argv) {
  ombry::shell::UpdaterSettings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--feed") settings.endpoint = argv[i + 1];
    if (option == "--pubkey") settings.pubkey = argv[i + 1];
    if (option == "--current") settings.current_version = argv[i + 1];
  }
  namespace updater = ombry::shell::updater;
  const auto target = updater::running_install_target();
  if (!target) {
    std::fprintf(stderr, "%s\n", target.error().c_str());
    return 5;
  }
  updater::Updater update(settings, *target);
  const auto found = update.check();
  if (!found) {
    std::fprintf(stderr, "%s\n", found.error().c_str());
    return 4;
  }
  if (!*found) return 3;
  const auto installed = update.download_and_install();
  if (!installed) {
    std::fprintf(stderr, "%s\n", installed.error().c_str());
    return 5;
  }
  const std::string error = updater::restart_into(*target, {argv[0], "--restarted-from", settings.current_version});
  std::fprintf(stderr, "%s\n", error.c_str());
  return 6;
}
