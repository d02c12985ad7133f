/*
 * Gives the fuzz targets one temporary root directory per process and builds the data directory,
 * the application handle and the scratch directories on it. Function-local statics create things
 * on demand: asking for the handle makes the data directory, which makes the root, and then the
 * real setup hook runs without the sync engine. Later calls reuse the same objects, so state
 * written by one input is still there for the next.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>

#include "app/setup_hook.h"

namespace ombry::fuzz {
namespace {

std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombry-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) broken("mkdtemp failed");
  return pattern;
}

struct Root {
  std::filesystem::path path = make_temp_dir();
  ~Root() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

Root& root() {
  static Root dir;
  return dir;
}

}  // namespace

const std::filesystem::path& fuzz_data_dir() {
  static const std::filesystem::path dir = [] {
    auto path = root().path / "data";
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

const shell::AppHandle& fuzz_app() {
  // The root finishes construction inside this initialiser, so at a normal exit the handle is
  // destroyed first and the directory removed after it.
  static const shell::AppHandle app = [] {
    const auto dir = fuzz_data_dir();
    shell::AppHandle handle([dir] { return std::expected<std::filesystem::path, std::string>(dir); }, nullptr);
    if (auto setup = setup_hook(handle, {.start_sync_engine = false, .pool = {}}); !setup) {
      broken(setup.error());
    }
    return handle;
  }();
  return app;
}

std::filesystem::path fresh_dir(std::string_view name) {
  auto path = root().path / name;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path);
  return path;
}

void broken(std::string_view what) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace ombry::fuzz
