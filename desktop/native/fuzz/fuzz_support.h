// Shared by the fuzz targets: a throw-away data directory set up as the program sets up its own,
// and the stop on a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "shell/app_handle.h"

namespace ombry::fuzz {

// A data directory under the system temp dir after the setup hook (no sync engine), made on the
// first call and removed at exit.
const shell::AppHandle& fuzz_app();
const std::filesystem::path& fuzz_data_dir();

// A fresh empty directory under the temp dir, for one run.
std::filesystem::path fresh_dir(std::string_view name);

// Stops the run, so that libFuzzer keeps the input, when a property the code promises fails.
[[noreturn]] void broken(std::string_view what);

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace ombry::fuzz
