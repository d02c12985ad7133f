// ombry-cmd --data-dir DIR: runs the setup on DIR (no sync engine), then one command per input line
// {"cmd": NAME, "args": VALUE} and prints {"ok": ANSWER} or {"error": MESSAGE} per line, in order.
#include <cstring>
#include <future>
#include <iostream>
#include <string>

#include "app/setup_hook.h"
#include "dispatch/bridge_message.h"
#include "dispatch/command_runner.h"

// Exits with 2 on wrong usage, 1 when the setup fails, and 0 at the end of input, even if single
// commands answered with errors.
int main(int argc, char** argv) {
  std::filesystem::path data_dir;
  // Stopping one short of argc keeps argv[i + 1] in range; a trailing --data-dir without a value
  // counts as missing. If the option is repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0) data_dir = argv[i + 1];
  }
  if (data_dir.empty()) {
    std::cerr << "usage: ombry-cmd --data-dir DIR\n";
    return 2;
  }
  const ombry::AppHandle app([data_dir] { return std::expected<std::filesystem::path, std::string>(data_dir); },
                             nullptr);
  if (auto setup = ombry::setup_hook(app, {.start_sync_engine = false, .pool = {}}); !setup) {
    std::cerr << setup.error() << '\n';
    return 1;
  }
  ombry::CommandRunner runner(ombry::build_command_table(), app);
  runner.open();

  std::string line;
  while (std::getline(std::cin, line)) {
    // Blank lines get no reply, so replies pair up with the non-blank input lines only.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string out;
    // With exceptions turned off, a malformed line gives a discarded value and ends up as an error
    // reply instead of ending the program.
    const ombry::Json input = ombry::Json::parse(line, nullptr, false);
    if (input.is_discarded() || !input.is_object() || !input.contains("cmd") || !input["cmd"].is_string()) {
      out = ombry::reply_json(std::unexpected("ombry-cmd: each line must be a JSON object with a string \"cmd\""));
    } else {
      std::promise<ombry::Answer> answer;
      // A line without "args" runs the command with an empty object.
      runner.submit(input["cmd"].get<std::string>(), input.value("args", ombry::Json::object()),
                    [&answer](ombry::Answer result) { answer.set_value(std::move(result)); });
      // Waits for the callback before the next line is read, so commands run one at a time and
      // replies keep the input order.
      out = ombry::reply_json(answer.get_future().get());
    }
    // Flushed per line, so a caller on a pipe can read each reply before sending its next command.
    std::cout << out << '\n' << std::flush;
  }
  return 0;
}
