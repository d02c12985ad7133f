/*
 * Looks for a render node among the graphics devices and, if there is none, sets an environment
 * variable, leaving a value already present alone.
 */
#include "shell/webkit/painting.h"

#include <cstdlib>
#include <system_error>

namespace ombry::shell::webkit {
namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// A display-only device (cardN without renderD*) renders nothing.
bool has_render_node(const std::filesystem::path& dri_devices) {
  std::error_code error;
  // With the error_code overload a missing or unreadable directory yields no entries instead of
  // throwing, so it counts as no GPU.
  for (const auto& entry : std::filesystem::directory_iterator(dri_devices, error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void prefer_cpu_painting_without_gpu(const std::filesystem::path& dri_devices) {
  if (std::getenv(kCpuPainting) != nullptr || has_render_node(dri_devices)) return;
  setenv(kCpuPainting, "1", 0);
}

}  // namespace ombry::shell::webkit
