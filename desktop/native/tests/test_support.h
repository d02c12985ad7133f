// Helpers shared by the test suites: temporary data directories, a set-up app, ombry-cmd runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/command_runner.h"
#include "local_store/db_pool.h"
#include "local_store/sqlite.h"

namespace ombry::testing {

// A fresh directory under the system temp dir, removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A data directory after the setup hook (no sync engine), with its command runner open.
class TestApp {
 public:
  TestApp();
  const std::filesystem::path& data_dir() const { return dir_.path(); }
  const AppHandle& app() const { return app_; }
  local_store::DbPool& pool() const;
  // Runs one command as the bridge would: name and JSON arguments in, answer out.
  Answer invoke(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // A direct connection for checks beside the commands.
  local_store::Connection connection() const;
  // Runs a query and returns every row's columns as text (NULL as "NULL").
  std::vector<std::vector<std::string>> query(const std::string& sql) const;

 private:
  TempDir dir_;
  AppHandle app_;
  std::unique_ptr<CommandRunner> runner_;
};

// Reading answers in tests: each records a test failure when the answer is not of that kind.
std::string answer_text(const Answer& answer);
nlohmann::json answer_json(const Answer& answer);
std::string error_of(const Answer& answer);
void expect_null(const Answer& answer);

// Runs ombry-cmd on `data_dir` with `lines` as input; returns its output lines parsed.
std::vector<nlohmann::json> run_ombry_cmd(const std::filesystem::path& data_dir,
                                          const std::vector<nlohmann::json>& lines);

}  // namespace ombry::testing
