// What a command is to the dispatcher: a name, how its arguments are taken, and its body. Bodies
// are plain typed functions; the adapters below take their arguments from the JSON payload by key,
// in parameter order, and turn their result into the answer. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "local_store/db_pool.h"
#include "shell/app_handle.h"

namespace ombry {

using local_store::DbPool;
using shell::AppHandle;
using Json = nlohmann::json;

// The arguments of one invocation: a JSON value, or raw bytes (the bridge's other form).
using RawBytes = std::vector<std::byte>;
using Payload = std::variant<Json, RawBytes>;
// Makes a payload later, on the thread that runs the invocation, or the rejection to reply with:
// a message of megabytes is parsed there rather than on the window's main loop.
using PayloadMaker = std::function<std::expected<Payload, std::string>()>;

// Resolved with a JSON value, or rejected with a message.
using Answer = std::expected<Json, std::string>;

// The handler may take the payload's strings over: each invocation's payload is its own.
using Handler = std::function<Answer(const AppHandle& app, Payload& payload)>;

struct Command {
  std::string_view name;
  bool asynchronous = false;  // run on a worker, concurrently with everything else
  Handler handler;
};

namespace dispatch {

// Framework messages for rejected calls.
std::string missing_key_message(std::string_view command, std::string_view key);
std::string invalid_type_message(std::string_view command, std::string_view key, const Json& found,
                                 std::string_view expected);
std::string raw_bytes_message(std::string_view command, std::string_view key);
std::string state_not_managed_message(std::string_view command);
std::string not_found_message(std::string_view command);

// Argument extraction by kind. On failure `error` holds the rejection. Strings are moved out of
// the payload, which matters for arguments of megabytes.
bool take(Payload& payload, std::string_view command, std::string_view key, std::string& out, std::string& error);
bool take(Payload& payload, std::string_view command, std::string_view key, std::int64_t& out, std::string& error);
bool take(Payload& payload, std::string_view command, std::string_view key, std::optional<double>& out,
          std::string& error);
bool take(Payload& payload, std::string_view command, std::string_view key, std::optional<std::string>& out,
          std::string& error);

template <typename... A, std::size_t... I>
std::expected<std::tuple<A...>, std::string> take_all(
    [[maybe_unused]] Payload& payload, [[maybe_unused]] std::string_view command,
    [[maybe_unused]] const std::array<std::string_view, sizeof...(A)>& keys, std::index_sequence<I...>) {
  std::tuple<A...> values;
  std::string error;
  // The fold stops at the first failing argument; later ones are not examined.
  const bool ok = (true && ... && take(payload, command, keys[I], std::get<I>(values), error));
  if (!ok) return std::unexpected(std::move(error));
  return values;
}

inline Answer to_answer(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return Json(nullptr);
}
inline Answer to_answer(std::expected<std::string, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return Json(std::move(*result));
}
inline Answer to_answer(std::expected<std::int64_t, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return Json(*result);
}
inline Answer to_answer(std::string result) { return Json(std::move(result)); }
inline Answer to_answer(bool result) { return Json(result); }

std::shared_ptr<DbPool> find_pool(const AppHandle& app);

}  // namespace dispatch

// A body without pool: R body(A...).
template <typename R, typename... A>
Command plain_command(std::string_view name, R (*body)(A...), std::array<std::string_view, sizeof...(A)> keys,
                      bool asynchronous = false) {
  return {name, asynchronous, [name, body, keys](const AppHandle&, Payload& payload) -> Answer {
            auto args = dispatch::take_all<std::decay_t<A>...>(payload, name, keys, std::index_sequence_for<A...>{});
            if (!args) return std::unexpected(std::move(args.error()));
            return dispatch::to_answer(std::apply(body, std::move(*args)));
          }};
}

// A body over the pool: R body(DbPool&, A...).
template <typename R, typename... A>
Command pool_command(std::string_view name, R (*body)(DbPool&, A...), std::array<std::string_view, sizeof...(A)> keys) {
  return {name, false, [name, body, keys](const AppHandle& app, Payload& payload) -> Answer {
            const auto pool = dispatch::find_pool(app);
            if (!pool) return std::unexpected(dispatch::state_not_managed_message(name));
            auto args = dispatch::take_all<std::decay_t<A>...>(payload, name, keys, std::index_sequence_for<A...>{});
            if (!args) return std::unexpected(std::move(args.error()));
            return dispatch::to_answer(
                std::apply([&](auto&&... values) { return body(*pool, std::move(values)...); }, std::move(*args)));
          }};
}

// A body over the application handle and the pool: R body(const AppHandle&, DbPool&, A...).
template <typename R, typename... A>
Command app_pool_command(std::string_view name, R (*body)(const AppHandle&, DbPool&, A...),
                         std::array<std::string_view, sizeof...(A)> keys) {
  return {name, false, [name, body, keys](const AppHandle& app, Payload& payload) -> Answer {
            const auto pool = dispatch::find_pool(app);
            if (!pool) return std::unexpected(dispatch::state_not_managed_message(name));
            auto args = dispatch::take_all<std::decay_t<A>...>(payload, name, keys, std::index_sequence_for<A...>{});
            if (!args) return std::unexpected(std::move(args.error()));
            return dispatch::to_answer(
                std::apply([&](auto&&... values) { return body(app, *pool, std::move(values)...); }, std::move(*args)));
          }};
}

}  // namespace ombry
