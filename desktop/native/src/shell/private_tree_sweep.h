// Makes whole trees private (make_tree_private) on a thread of its own. The walk grows with every
// file the caches hold, so the start-up runs it beside the window's set-up instead of before it,
// and waits for it before anything of WebKit's can open a file in the trees. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ombry::shell {

class PrivateTreeSweep {
 public:
  // Starts the walk of each of `dirs` in turn; when no thread can be started, walks them here.
  explicit PrivateTreeSweep(std::vector<std::filesystem::path> dirs);
  // Waits for a walk that finish() has not waited for.
  ~PrivateTreeSweep();

  PrivateTreeSweep(const PrivateTreeSweep&) = delete;
  PrivateTreeSweep& operator=(const PrivateTreeSweep&) = delete;

  // Waits until every tree is done; what could not be changed, one line per path, as
  // make_tree_private reports it (empty when all went well). A second call returns nothing more.
  std::vector<std::string> finish();

 private:
  std::vector<std::filesystem::path> dirs_;
  std::vector<std::string> failures_;
  std::thread walker_;
};

}  // namespace ombry::shell
