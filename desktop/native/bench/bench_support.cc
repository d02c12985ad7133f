// Benchmark fixture.
#include "bench_support.h"

#include <future>
#include <random>

#include "lib/setup_hook.h"

namespace ombry::bench {

BenchApp::BenchApp()
    : dir_(std::filesystem::temp_directory_path() / ("ombry-bench-" + std::to_string(std::random_device{}()))),
      app_([dir = dir_] { return std::expected<std::filesystem::path, std::string>(dir); }, nullptr) {
  must(setup_hook(app_, {.start_sync_engine = false, .pool = {}}));
  runner_ = std::make_unique<CommandRunner>(build_command_table(), app_);
  runner_->open();
  connection_ = std::make_unique<local_store::Connection>(must(local_store::Connection::open(dir_ / "ombry.db")));
}

BenchApp::~BenchApp() {
  runner_.reset();
  connection_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string BenchApp::invoke(const std::string& name, const std::string& args_json) {
  std::promise<Answer> answer;
  runner_->submit(name, Json::parse(args_json), [&answer](Answer result) { answer.set_value(std::move(result)); });
  Answer result = answer.get_future().get();
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", name.c_str(), result.error().c_str());
    std::abort();
  }
  return result->dump();
}

void BenchApp::exec(const char* sql) { must(connection_->execute_batch(sql)); }

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void must(std::expected<void, std::string> result) {
  if (!result) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", result.error().c_str());
    std::abort();
  }
}

}  // namespace ombry::bench
