// How the web process paints, chosen before the first web context exists.
#pragma once

#include <filesystem>

namespace ombry::shell::webkit {

// Without a GPU render node every GL context is a software rasterizer, and painting through it
// cost the web process about 50 MiB more than painting on the CPU, for no speed in return. Then
// the web process is told to paint on the CPU, unless the user has chosen. Call before any thread
// starts: it sets an environment variable that the web process inherits.
void prefer_cpu_painting_without_gpu(const std::filesystem::path& dri_devices = "/dev/dri");

}  // namespace ombry::shell::webkit
