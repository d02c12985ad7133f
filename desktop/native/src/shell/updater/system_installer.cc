// The system installer hand-off. Worker threads.
#include "shell/updater/system_installer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

// Splits the configured installer command into words, then runs it as a child process with the
// package's path at the end and turns its exit into success or an error text. The child gets this
// process's environment, and the calling thread waits until it ends.
extern char** environ;

namespace ombry::shell::updater {

// Runs of spaces count as one, and an empty or all-space setting gives no words. Quotes have no
// meaning, so a word cannot contain a space.
std::vector<std::string> command_words(std::string_view setting) {
  std::vector<std::string> words;
  while (!setting.empty()) {
    const auto start = setting.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    setting.remove_prefix(start);
    const auto end = setting.find(' ');
    words.emplace_back(setting.substr(0, end));
    if (end == std::string_view::npos) break;
    setting.remove_prefix(end);
  }
  return words;
}

std::expected<void, std::string> run_system_installer(const std::vector<std::string>& command,
                                                      const std::filesystem::path& package) {
  if (command.empty() || command.front().empty()) {
    return std::unexpected(std::string("no system package installer is configured"));
  }
  std::vector<std::string> arguments = command;
  arguments.push_back(package.string());
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so they are taken only after the last
  // push_back, which could move them.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawnp returns its error number, so the message uses that and not errno.
  if (const int failed = ::posix_spawnp(&pid, argv.front(), nullptr, nullptr, argv.data(), environ); failed != 0) {
    return std::unexpected("cannot start the package installer " + command.front() + ": " + std::strerror(failed));
  }
  int status = 0;
  // A signal handled by this thread can interrupt the wait while the installer still runs, so
  // EINTR waits again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected("lost the package installer: " + std::string(std::strerror(errno)));
  }
  if (WIFSIGNALED(status)) {
    return std::unexpected("the package installer was stopped by signal " + std::to_string(WTERMSIG(status)));
  }
  const int code = WEXITSTATUS(status);
  if (code == 0) return {};
  // pkexec's own statuses: the prompt was dismissed, or the user may not install packages.
  if (code == 126) return std::unexpected(std::string("the update was not installed: authorisation was dismissed"));
  if (code == 127)
    return std::unexpected(std::string("the update was not installed: not authorised to install packages"));
  return std::unexpected("the package installer failed (exit status " + std::to_string(code) + ")");
}

}  // namespace ombry::shell::updater
