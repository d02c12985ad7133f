// Shared fixture of the benchmarks: a set-up data directory with its command runner, and the
// helpers that call a command exactly as the bridge does (JSON text in, answer text out).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dispatch/command_runner.h"
#include "local_store/sqlite.h"
#include "shell/scheme.h"

namespace ombry::bench {

class BenchApp {
 public:
  BenchApp();
  ~BenchApp();
  // Parses `args_json`, runs the command on the command thread and returns the answer as the
  // bridge would send it back (JSON text). Aborts when the command fails: a benchmark of an
  // error path would measure nothing useful.
  std::string invoke(const std::string& name, const std::string& args_json);
  // Runs the ombry-local handler on the command thread, as the shell does between commands.
  shell::SchemeResponse serve_local_file(const std::string& uri);
  const std::filesystem::path& data_dir() const { return dir_; }
  // A separate connection for floors and for preparing data.
  local_store::Connection& connection() { return *connection_; }
  void exec(const char* sql);

 private:
  std::filesystem::path dir_;
  AppHandle app_;
  std::unique_ptr<CommandRunner> runner_;
  std::unique_ptr<local_store::Connection> connection_;
};

// Minimal JSON string writer for floors: quotes and escapes only what JSON requires (the
// escapes the command writers use), copying the plain runs between them whole.
void append_json_string(std::string& out, std::string_view text);
// A double as the JSON writer prints it: shortest round trip, ".0" after whole numbers.
void append_json_number(std::string& out, double value);

// Dies with a message when `result` holds an error.
template <typename T>
T must(std::expected<T, std::string> result);
void must(std::expected<void, std::string> result);

}  // namespace ombry::bench

#include <cstdio>
#include <cstdlib>

template <typename T>
T ombry::bench::must(std::expected<T, std::string> result) {
  if (!result) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", result.error().c_str());
    std::abort();
  }
  return std::move(*result);
}
