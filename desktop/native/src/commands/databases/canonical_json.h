// Recognises JSON text already in the form the record writer gives it, so that a stored column
// can be copied into an answer instead of being parsed and written again. Any thread.
#pragma once

#include <string_view>

namespace ombry::commands::databases {

// True only when `text` is valid JSON that to_compact_json(parse(text)) reproduces byte for byte:
// no whitespace, object keys in strictly ascending byte order, strings escaped as the writer
// escapes them and valid UTF-8, numbers as the writer prints them. False for anything else,
// including some canonical texts it does not try to prove (escaped keys, very deep nesting).
bool is_canonical_json(std::string_view text);

}  // namespace ombry::commands::databases
