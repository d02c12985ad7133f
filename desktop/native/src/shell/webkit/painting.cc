#include "shell/webkit/painting.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ombry::shell::webkit {
namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void prefer_cpu_painting_without_gpu() {
  if (std::getenv(kCpuPainting) != nullptr || has_render_node()) return;
  setenv(kCpuPainting, "1", 0);
}

}  // namespace ombry::shell::webkit
