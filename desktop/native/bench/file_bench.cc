// The file cache write and the ombry-local handler against their floors: decoding the same base64
// and writing the bytes to a file (flushed to disk, as the cache does), and reading the file into
// memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"

namespace ombry::bench {
namespace {

// Times caching a 10 MiB file and loading it again, each through the app and as the plain system
// work beneath it. The content comes from a generator with a fixed seed, so the benchmarks all
// handle identical bytes, and it is encoded as base64 before the loop. The write pair starts from
// that text and ends with a stored file. The read pair first caches the file through the command,
// then loads it whole in each iteration and aborts if the size is wrong.
constexpr std::size_t kFileBytes = 10 * 1024 * 1024;

std::string random_bytes() {
  std::string bytes(kFileBytes, '\0');
  std::mt19937_64 random(42);
  // Each draw fills 8 bytes. 10 MiB is a multiple of 8, so the loop reaches the end of the string
  // and leaves no zero tail.
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

std::string base64(const std::string& bytes) {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure and repeated calls are fine.
  if (sodium_init() < 0) std::abort();
  // The length includes the terminating NUL: 3 bytes need 5, for four characters and the NUL.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::string cache_args(const std::string& data_base64) {
  return Json{{"file_id", "file-1"},
              {"data_base64", data_base64},
              {"filename", "photo.jpg"},
              {"content_type", "image/jpeg"},
              {"server_url", "https://files.example.test/file-1"}}
      .dump();
}

void BM_cache_file_data_command(benchmark::State& state) {
  BenchApp app;
  const std::string args = cache_args(base64(random_bytes()));
  for (auto _ : state) benchmark::DoNotOptimize(app.invoke("cache_file_data", args));
}
BENCHMARK(BM_cache_file_data_command)->Name("cache_file_data/command")->Unit(benchmark::kMillisecond);

void BM_cache_file_data_floor(benchmark::State& state) {
  BenchApp app;
  const std::string text = base64(random_bytes());
  // O_CREAT makes the file but not its parent, so the files directory must already exist once
  // BenchApp is built.
  const std::string target = (app.data_dir() / "files" / "floor.jpg").string();
  for (auto _ : state) {
    // Four characters decode to at most three bytes, so this is an upper bound. The 10,485,760
    // bytes become 13,981,016 characters, which reserve 10,485,762; the two extra stand for
    // padding, and length receives the true count. The buffer is left uninitialised to keep
    // zeroing out of the timing.
    const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(text.size() / 4 * 3);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.get(), text.size() / 4 * 3, text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
      std::abort();
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A short write counts as a failure as well, so a pass that completes has stored the full
    // length.
    if (fd < 0 || ::write(fd, bytes.get(), length) != static_cast<ssize_t>(length) || ::fsync(fd) != 0) std::abort();
    ::close(fd);
  }
}
BENCHMARK(BM_cache_file_data_floor)->Name("cache_file_data/floor")->Unit(benchmark::kMillisecond);

constexpr const char* kFileUri = "ombry-local://localhost/file-1";

void BM_local_file_scheme_command(benchmark::State& state) {
  BenchApp app;
  app.invoke("cache_file_data", cache_args(base64(random_bytes())));
  for (auto _ : state) {
    // The response streams the file: its bytes are read into memory as the web view reads them.
    const auto response = app.serve_local_file(kFileUri);
    const auto bytes = shell::response_bytes(response);
    if (response.status != 200 || !bytes || bytes->size() != kFileBytes) std::abort();
    benchmark::DoNotOptimize(*bytes);
  }
}
BENCHMARK(BM_local_file_scheme_command)->Name("local_file_scheme/command")->Unit(benchmark::kMillisecond);

void BM_local_file_scheme_floor(benchmark::State& state) {
  BenchApp app;
  app.invoke("cache_file_data", cache_args(base64(random_bytes())));
  // The name combines the file_id given to the command with a jpg extension. If the cache stored
  // the file under another name, the open below would fail and abort the run.
  const std::string file = (app.data_dir() / "files" / "file-1.jpg").string();
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) std::abort();
    std::string body;
    // The count returned by the callback becomes the size of the string, so a read that stops
    // early leaves a shorter body for the size check below to catch. The memory need not be zeroed
    // first.
    body.resize_and_overwrite(static_cast<std::size_t>(info.st_size), [fd](char* data, std::size_t size) {
      std::size_t done = 0;
      while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        // read may deliver less than was asked for, and the loop then continues at done. End of
        // file or an error ends it.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
      return done;
    });
    ::close(fd);
    if (body.size() != kFileBytes) std::abort();
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_local_file_scheme_floor)->Name("local_file_scheme/floor")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombry::bench
