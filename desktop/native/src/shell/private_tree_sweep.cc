// The tree walk on its own thread. The walker owns failures_ until finish() has joined it.
#include "shell/private_tree_sweep.h"

#include <system_error>
#include <utility>

#include "shell/app_paths.h"

namespace ombry::shell {
namespace {

std::vector<std::string> walk(const std::vector<std::filesystem::path>& dirs) {
  std::vector<std::string> failures;
  for (const auto& dir : dirs) {
    for (std::string& failure : make_tree_private(dir)) failures.push_back(std::move(failure));
  }
  return failures;
}

}  // namespace

PrivateTreeSweep::PrivateTreeSweep(std::vector<std::filesystem::path> dirs) : dirs_(std::move(dirs)) {
  try {
    walker_ = std::thread([this] { failures_ = walk(dirs_); });
  } catch (const std::system_error&) {
    // Without a thread the trees are still made private, only not beside anything else.
    failures_ = walk(dirs_);
  }
}

PrivateTreeSweep::~PrivateTreeSweep() {
  if (walker_.joinable()) walker_.join();
}

std::vector<std::string> PrivateTreeSweep::finish() {
  if (walker_.joinable()) walker_.join();
  return std::exchange(failures_, {});
}

}  // namespace ombry::shell
