// Record texts: the JSON reader and the compact writer, and the canonical-JSON check that lets a
// stored column be copied into an answer. A text the check accepts must be exactly what a parse
// and rewrite gives, and the writer's output must rewrite to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/databases/canonical_json.h"
#include "commands/databases/database_records.h"
#include "fuzz_support.h"
#include "local_store/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombry;
  const auto text = fuzz::as_text(data, size);

  const bool canonical = commands::databases::is_canonical_json(text);
  auto parsed = local_store::parse_json_text(text);
  if (canonical) {
    if (!parsed) fuzz::broken("canonical text does not parse");
    if (local_store::to_compact_json(*parsed) != text) fuzz::broken("canonical text is not its rewrite");
  }
  if (parsed) {
    const std::string written = local_store::to_compact_json(*parsed);
    auto again = local_store::parse_json_text(written);
    if (!again) fuzz::broken("written record does not parse");
    if (local_store::to_compact_json(*again) != written) fuzz::broken("rewrite is not stable");
    (void)local_store::member_text(*parsed, "id");
    (void)local_store::member_number(*parsed, "position");
    (void)local_store::member_json_text(*parsed, "config");
  }
  (void)commands::databases::parse_argument(text);
  (void)commands::databases::parse_list_argument(text);
  return 0;
}
