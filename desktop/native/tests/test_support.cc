// Test helpers: temp dirs, set-up app, ombry-cmd runs.
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/setup_hook.h"

namespace ombry::testing {

TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("ombry-test-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

TestApp::TestApp()
    : app_([path = dir_.path()] { return std::expected<std::filesystem::path, std::string>(path); }, nullptr) {
  if (auto setup = setup_hook(app_, {.start_sync_engine = false, .pool = {}}); !setup) {
    throw std::runtime_error(setup.error());
  }
  runner_ = std::make_unique<CommandRunner>(build_command_table(), app_);
  runner_->open();
}

local_store::DbPool& TestApp::pool() const { return *app_.state().get<local_store::DbPool>(); }

Answer TestApp::invoke(const std::string& name, const nlohmann::json& args) {
  std::promise<Answer> answer;
  runner_->submit(name, args, [&answer](Answer result) { answer.set_value(std::move(result)); });
  return answer.get_future().get();
}

local_store::Connection TestApp::connection() const {
  auto connection = local_store::Connection::open(dir_.path() / "ombry.db");
  if (!connection) throw std::runtime_error(connection.error());
  return std::move(*connection);
}

std::vector<std::vector<std::string>> TestApp::query(const std::string& sql) const {
  auto db = connection();
  auto statement = db.prepare(sql);
  if (!statement) throw std::runtime_error(statement.error());
  std::vector<std::vector<std::string>> rows;
  while (true) {
    auto step = statement->step();
    if (!step) throw std::runtime_error(step.error());
    if (*step == local_store::Step::done) break;
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement->raw()); ++i) {
      const auto* text = sqlite3_column_text(statement->raw(), i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string answer_text(const Answer& answer) {
  EXPECT_TRUE(answer.has_value()) << answer.error();
  return answer && answer->is_string() ? answer->get<std::string>() : "<not a string>";
}

nlohmann::json answer_json(const Answer& answer) { return nlohmann::json::parse(answer_text(answer)); }

std::string error_of(const Answer& answer) {
  EXPECT_FALSE(answer.has_value());
  return answer ? "<resolved>" : answer.error();
}

void expect_null(const Answer& answer) {
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_TRUE(answer->is_null());
}

std::vector<nlohmann::json> run_ombry_cmd(const std::filesystem::path& data_dir,
                                          const std::vector<nlohmann::json>& lines) {
  const auto input = data_dir.parent_path() / (data_dir.filename().string() + ".in");
  {
    std::ofstream out(input);
    for (const auto& line : lines) out << line.dump() << '\n';
  }
  const std::string command =
      std::string(OMBRY_CMD_PATH) + " --data-dir '" + data_dir.string() + "' < '" + input.string() + "'";
  std::vector<nlohmann::json> outputs;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start ombry-cmd");
  std::string current;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      outputs.push_back(nlohmann::json::parse(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  pclose(pipe);
  std::filesystem::remove(input);
  return outputs;
}

}  // namespace ombry::testing
