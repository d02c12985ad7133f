// Any bytes as an update package: extraction fails with a message or succeeds, and nothing is
// ever written outside the target directory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "shell/updater/package_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  namespace fs = std::filesystem;
  const fs::path run = fuzz::fresh_dir("package");
  const fs::path archive = run / "package.tar.gz";
  const fs::path target = run / "target";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(target);
  (void)shell::updater::extract_package(archive, target);
  for (const auto& entry : fs::directory_iterator(run)) {
    if (entry.path() != archive && entry.path() != target) fuzz::broken("package wrote outside its target");
  }
  for (const auto& entry : fs::directory_iterator(run.parent_path())) {
    if (entry.path() != run && entry.path().filename() != "data") {
      fuzz::broken("package wrote beside its run directory");
    }
  }
  return 0;
}
