// Benchmark fixture.
#include "bench_support.h"

#include <charconv>
#include <future>
#include <random>

#include "app/setup_hook.h"
#include "dispatch/json_text.h"
#include "dispatch/message_json.h"
#include "protocol/local_file_scheme.h"

namespace ombry::bench {

// Gives a benchmark its own data directory under the temp path, a command runner on it and a
// second SQLite connection to the same ombry.db. The constructor sets the app up first, then opens
// the runner, then the connection. Calls are handed to the runner and the calling thread blocks on
// a promise until the result is set, so one call has finished before the next starts. The JSON
// helpers append to a string the caller owns, which lets a whole answer grow in one buffer.
BenchApp::BenchApp()
    : dir_(std::filesystem::temp_directory_path() / ("ombry-bench-" + std::to_string(std::random_device{}()))),
      app_([dir = dir_] { return std::expected<std::filesystem::path, std::string>(dir); }, nullptr) {
  // Started without the sync engine, so that its work does not mix with the timed work.
  must(setup_hook(app_, {.start_sync_engine = false, .pool = {}}));
  runner_ = std::make_unique<CommandRunner>(build_command_table(), app_);
  runner_->open();
  connection_ = std::make_unique<local_store::Connection>(must(local_store::Connection::open(dir_ / "ombry.db")));
}

BenchApp::~BenchApp() {
  // The runner and the connection both go before the directory that holds their database. The
  // error code overload reports a failed removal there instead of throwing out of the destructor.
  runner_.reset();
  connection_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string BenchApp::invoke(const std::string& name, const std::string& args_json) {
  // The answer text is written in the reply callback, on the command thread, as the bridge does.
  std::promise<std::expected<std::string, std::string>> answer;
  // The callback holds answer by reference, which works because this function waits on the future
  // below until the value is set.
  runner_->submit(name, *parse_message_json(args_json), [&answer](Answer result) {
    answer.set_value(result ? std::expected<std::string, std::string>(json_text(*result))
                            : std::unexpected(std::move(result.error())));
  });
  auto result = answer.get_future().get();
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", name.c_str(), result.error().c_str());
    std::abort();
  }
  return std::move(*result);
}

shell::SchemeResponse BenchApp::serve_local_file(const std::string& uri) {
  std::promise<shell::SchemeResponse> response;
  const shell::SchemeRequest request{.uri = uri, .method = "GET", .headers = {}};
  runner_->post([&] { response.set_value(protocol::handle_local_file_request(runner_->app(), request)); });
  return response.get_future().get();
}

void BenchApp::exec(const char* sql) { must(connection_->execute_batch(sql)); }

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up count as plain, so UTF-8 passes unchanged; as signed chars they would
    // compare below 0x20. For ab"c the quote at index 2 flushes ab, run becomes 3, and the append
    // after the loop adds c.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default: {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out += buffer;
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

void append_json_number(std::string& out, double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  out += text;
  // to_chars writes 3.0 as 3, which becomes 3.0 here; 1.5 and 1e+22 already show that they are
  // doubles and stay as they are.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void must(std::expected<void, std::string> result) {
  if (!result) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", result.error().c_str());
    std::abort();
  }
}

}  // namespace ombry::bench
