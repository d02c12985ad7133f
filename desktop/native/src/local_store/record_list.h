// Reads a list argument (a JSON array of records) into the named members of each element without
// building a JSON tree of the whole list: the page and workspace lists of the service run to tens
// of thousands of elements. Member kinds follow the argument rules of the local commands. Any
// thread.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "local_store/records.h"

namespace ombry::local_store {

// How a member's value is kept: scalars as read, `json` members (any value) as compact JSON text.
enum class MemberKind { scalar, json };

struct MemberSpec {
  std::string_view name;
  MemberKind kind = MemberKind::scalar;
};

// The value an element held for one member.
struct MemberValue {
  enum class Type { absent, string, number, boolean, other, json };
  Type type = Type::absent;
  std::string text;  // the string, or the compact JSON text of a json member
  double number = 0;
  bool boolean = false;

  // The readers of the argument rules.
  std::string_view text_or(std::string_view fallback) const {
    return type == Type::string ? std::string_view(text) : fallback;
  }
  std::optional<std::string_view> optional_text() const {
    if (type == Type::string) return std::string_view(text);
    return std::nullopt;
  }
  double number_or_zero() const { return type == Type::number ? number : 0.0; }
  bool boolean_or_false() const { return type == Type::boolean && boolean; }
  // A json member: its compact text, or nullopt when absent.
  std::optional<std::string_view> json_text() const {
    if (type == Type::json) return std::string_view(text);
    return std::nullopt;
  }
};

// Members of every element, element after element: element i's member m is at
// values[i * members.size() + m]. An element that is not an object has every member absent.
struct RecordList {
  std::size_t stride = 0;
  std::vector<MemberValue> values;
  std::size_t size() const { return stride ? values.size() / stride : 0; }
  std::span<const MemberValue> record(std::size_t i) const { return {values.data() + i * stride, stride}; }
};

// Fails, before anything is read into the list, with the JSON reader's message when the text is
// not valid JSON, and with parse_json_array's message when it is not an array. When an object
// repeats a member, the last one counts.
std::expected<RecordList, std::string> read_record_list(std::string_view text, std::span<const MemberSpec> members);

}  // namespace ombry::local_store
