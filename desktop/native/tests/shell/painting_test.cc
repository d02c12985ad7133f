// Whether the web process is told to paint on the CPU: only without a render node, and never over
// the user's own setting.
#include "shell/webkit/painting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ombry::shell::webkit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct Case {
  const char* name;
  std::vector<const char*> devices;  // files in the fake /dev/dri; none: the directory is missing
  bool directory = true;
  const char* preset = nullptr;
  const char* expected = nullptr;  // the variable afterwards; nullptr: unset
};

TEST(CpuPainting, FollowsTheRenderNodesAndTheUsersChoice) {
  const std::vector<Case> cases = {
      {.name = "no DRM devices", .devices = {}, .directory = false, .expected = "1"},
      {.name = "display-only device", .devices = {"card0"}, .expected = "1"},
      {.name = "render node", .devices = {"card0", "renderD128"}, .expected = nullptr},
      {.name = "user asked for GPU painting", .devices = {}, .directory = false, .preset = "0", .expected = "0"},
  };
  const fs::path root = fs::temp_directory_path() / ("ombry-dri-" + std::to_string(std::random_device{}()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    if (c.directory) fs::create_directories(root);
    for (const char* device : c.devices) std::ofstream(root / device) << "";
    if (c.preset)
      setenv(kVariable, c.preset, 1);
    else
      unsetenv(kVariable);

    prefer_cpu_painting_without_gpu(root);

    const char* value = std::getenv(kVariable);
    if (c.expected) {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.expected);
    } else {
      EXPECT_EQ(value, nullptr);
    }
  }
  fs::remove_all(root);
  unsetenv(kVariable);
}

}  // namespace
}  // namespace ombry::shell::webkit
