// Bridge message reading: simdjson's DOM converted to nlohmann values. Any thread.
#include "dispatch/message_json.h"

#include <simdjson.h>

namespace ombry {
namespace {

using Json = nlohmann::json;

Json convert(simdjson::dom::element element) {
  switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: {
      Json object = Json::object();
      // Assignment keeps the last of repeated keys, as nlohmann's parser does.
      for (const auto field : simdjson::dom::object(element)) {
        object[std::string(field.key)] = convert(field.value);
      }
      return object;
    }
    case simdjson::dom::element_type::ARRAY: {
      Json array = Json::array();
      for (const auto item : simdjson::dom::array(element)) array.push_back(convert(item));
      return array;
    }
    case simdjson::dom::element_type::STRING:
      return Json(std::string(std::string_view(element)));
    case simdjson::dom::element_type::INT64: {
      const std::int64_t value = std::int64_t(element);
      // nlohmann keeps non-negative integers unsigned; the dispatcher's integer rule relies on it.
      return value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
    }
    case simdjson::dom::element_type::UINT64:
      return Json(std::uint64_t(element));
    case simdjson::dom::element_type::DOUBLE:
      return Json(double(element));
    case simdjson::dom::element_type::BOOL:
      return Json(bool(element));
    case simdjson::dom::element_type::NULL_VALUE:
      break;
  }
  return Json(nullptr);
}

// Numbers that simdjson reads differently from nlohmann: exponents and fractions of integers
// ("1e1", "7.0" are doubles in both) agree, but a bare integer beyond 64 bits is a double to
// nlohmann and an error to simdjson, so errors fall back.
std::optional<Json> parse_with_nlohmann(std::string_view text) {
  try {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Json> parse_message_json(std::string_view text) {
  thread_local simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return parse_with_nlohmann(text);
  try {
    return convert(root);
  } catch (const Json::exception&) {
    return parse_with_nlohmann(text);
  }
}

}  // namespace ombry
