// Argument kinds and the framework's rejection messages. Any thread.
#include "dispatch/command.h"

#include <limits>

namespace ombry::dispatch {
namespace {

// Takes command arguments out of a payload by key and words the rejections. Each take overload
// looks its key up through find_member, checks the JSON kind, then either fills out and returns
// true or fills error and returns false. The error must be empty on entry, because the overloads
// read it to tell a bytes payload from an absent key. Type rejections quote scalars through
// describe but only name a sequence or map, so those add no contents to the message.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return value.type_name();
  }
}

// The member for `key`, or the rejection. A payload that is not an object has no keys.
Json* find_member(Payload& payload, std::string_view command, std::string_view key, std::string& error) {
  // Only a bytes payload sets the error. An absent key returns null with the error untouched, and
  // the overload decides whether that is a rejection or an empty optional.
  if (std::holds_alternative<RawBytes>(payload)) {
    error = raw_bytes_message(command, key);
    return nullptr;
  }
  Json& object = std::get<Json>(payload);
  if (object.is_object()) {
    // Points into the payload itself, so that take can move a string out instead of copying it.
    if (const auto it = object.find(key); it != object.end()) return &*it;
  }
  return nullptr;
}

}  // namespace

std::string missing_key_message(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
         std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_type_message(std::string_view command, std::string_view key, const Json& found,
                                 std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string raw_bytes_message(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
         std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string state_not_managed_message(std::string_view command) {
  return "state not managed for field `db` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

std::string not_found_message(std::string_view command) { return "Command " + std::string(command) + " not found"; }

bool take(Payload& payload, std::string_view command, std::string_view key, std::string& out, std::string& error) {
  Json* value = find_member(payload, command, key, error);
  if (!value) {
    // A bytes payload has already set its own message; an error still empty means the key was
    // absent.
    if (error.empty()) error = missing_key_message(command, key);
    return false;
  }
  if (!value->is_string()) {
    error = invalid_type_message(command, key, *value, "a string");
    return false;
  }
  // The member stays in the payload with a moved-from string, so a key is good for one take only.
  out = std::move(value->get_ref<std::string&>());
  return true;
}

bool take(Payload& payload, std::string_view command, std::string_view key, std::int64_t& out, std::string& error) {
  Json* value = find_member(payload, command, key, error);
  if (!value) {
    if (error.empty()) error = missing_key_message(command, key);
    return false;
  }
  // Integers only as written: 7.0 and 1e1 parse as floats and are refused.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    out = value->get<std::int64_t>();
    return true;
  }
  // The parser stores non-negative integers unsigned, so 7 arrives here and -7 in the branch
  // above. The bound is tested before the cast: 9223372036854775807 passes, while
  // 9223372036854775808 is refused rather than wrapping to a negative.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(value->get<std::uint64_t>());
    return true;
  }
  error = invalid_type_message(command, key, *value, "i64");
  return false;
}

bool take(Payload& payload, std::string_view command, std::string_view key, std::optional<double>& out,
          std::string& error) {
  Json* value = find_member(payload, command, key, error);
  // Tested before the null pointer, or a bytes payload would pass for an absent argument.
  if (!error.empty()) return false;
  if (!value || value->is_null()) {
    out.reset();
    return true;
  }
  // Integers count as numbers, so 3 is taken as 3.0, while the string "3" is refused.
  if (!value->is_number()) {
    error = invalid_type_message(command, key, *value, "f64");
    return false;
  }
  out = value->get<double>();
  return true;
}

bool take(Payload& payload, std::string_view command, std::string_view key, std::optional<std::string>& out,
          std::string& error) {
  Json* value = find_member(payload, command, key, error);
  if (!error.empty()) return false;
  // Absent and null both give an empty optional; "" gives one that holds an empty string.
  if (!value || value->is_null()) {
    out.reset();
    return true;
  }
  if (!value->is_string()) {
    error = invalid_type_message(command, key, *value, "a string");
    return false;
  }
  out = std::move(value->get_ref<std::string&>());
  return true;
}

// The shared pointer keeps the pool alive while a body uses it; the adapters reject the call when
// it is null.
std::shared_ptr<DbPool> find_pool(const AppHandle& app) { return app.state().get<DbPool>(); }

}  // namespace ombry::dispatch
