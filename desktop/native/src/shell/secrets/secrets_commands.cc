// Argument checks of the key store's commands. Command workers. Messages name the key, never its
// value.
#include "shell/secrets/secrets_commands.h"

#include "shell/secrets/provider_keys.h"

namespace ombry::shell {
namespace {

using secrets::Provider;

// Turns the JSON payload of the three key commands into checked arguments and passes them to the
// key store. A handler resolves the provider first and the user second, and returns the first
// error before the store is touched. The user comes back in one of three states: an error, an
// empty optional for nobody signed in, or an id. The handlers branch on the last two.
constexpr std::size_t kMaxUserLength = 256;

// An id that find_provider does not know becomes an error here, so a handler may dereference a
// successful result (`**provider`) without its own null check.
std::expected<const Provider*, std::string> take_provider(Payload& payload, std::string_view command) {
  std::string id;
  std::string error;
  if (!dispatch::take(payload, command, "provider", id, error)) return std::unexpected(std::move(error));
  const Provider* provider = secrets::find_provider(id);
  if (!provider) {
    return std::unexpected("invalid args `provider` for command `" + std::string(command) +
                           "`: unknown provider (expected google or deepseek)");
  }
  return provider;
}

// The signed-in user's id, or nullopt for "nobody is signed in". The key must be there: a caller
// that does not say whose key it means gets nobody's.
std::expected<std::optional<std::string>, std::string> take_user(Payload& payload, std::string_view command) {
  const auto invalid = [&](std::string_view why) {
    return std::unexpected("invalid args `user` for command `" + std::string(command) + "`: " + std::string(why));
  };
  const Json* args = std::get_if<Json>(&payload);
  // Without this error, {provider} alone could be read like {provider, user: null}, which makes
  // get and delete remove items. A payload that is not a JSON object is left to `take`.
  if (args && args->is_object() && !args->contains("user")) {
    return std::unexpected(dispatch::missing_key_message(command, "user"));
  }
  std::optional<std::string> user;
  std::string error;
  if (!dispatch::take(payload, command, "user", user, error)) return std::unexpected(std::move(error));
  // Null is a valid answer, so it skips the id checks below.
  if (!user) return user;
  // The size counts bytes: an id of 256 passes, 257 is refused. A NUL inside is refused because a
  // reader of C strings would take "ab\0cd" for "ab", which may be another user.
  if (user->empty() || user->size() > kMaxUserLength || user->find('\0') != std::string::npos) {
    return invalid("expected a user id");
  }
  return user;
}

Answer get_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.get");
  if (!provider) return std::unexpected(provider.error());
  const auto user = take_user(payload, "secrets.get");
  if (!user) return std::unexpected(user.error());
  // Nobody signed in owns no key; what belongs to nobody goes now, before someone signs in.
  if (!*user) {
    // A failed removal is reported rather than hidden behind null.
    if (auto cleared = secrets::clear_unowned_keys(**provider); !cleared) return std::unexpected(cleared.error());
    return Json(nullptr);
  }
  // The result has two layers: a failed lookup is an error, while a successful lookup that found
  // nothing is answered as null.
  auto key = secrets::lookup_key(**provider, **user);
  if (!key) return std::unexpected(std::move(key.error()));
  if (!*key) return Json(nullptr);
  return Json(std::move(**key));
}

Answer set_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.set");
  if (!provider) return std::unexpected(provider.error());
  const auto user = take_user(payload, "secrets.set");
  if (!user) return std::unexpected(user.error());
  if (!*user) return std::unexpected(std::string("Nobody is signed in: the key was not stored"));
  std::string secret;
  std::string error;
  // A key of another type is refused without quoting it.
  if (const Json* args = std::get_if<Json>(&payload);
      args && args->is_object() && args->contains("secret") && !(*args)["secret"].is_string()) {
    return std::unexpected(std::string("invalid args `secret` for command `secrets.set`: expected a string"));
  }
  // A missing secret passes the type check above and is dealt with here.
  if (!dispatch::take(payload, "secrets.set", "secret", secret, error)) return std::unexpected(std::move(error));
  return dispatch::to_answer(secrets::store_key(**provider, **user, secret));
}

Answer delete_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.delete");
  if (!provider) return std::unexpected(provider.error());
  const auto user = take_user(payload, "secrets.delete");
  if (!user) return std::unexpected(user.error());
  // The null user selects the ownerless items; a signed-in user's delete does not ask for them.
  if (!*user) return dispatch::to_answer(secrets::clear_unowned_keys(**provider));
  return dispatch::to_answer(secrets::clear_key(**provider, **user));
}

}  // namespace

// The handlers repeat these names in their argument errors, so a renamed command has to change in
// both places.
void add_secrets_commands(CommandTable& table) {
  table.push_back({"secrets.get", true, get_key});
  table.push_back({"secrets.set", true, set_key});
  table.push_back({"secrets.delete", true, delete_key});
}

}  // namespace ombry::shell
