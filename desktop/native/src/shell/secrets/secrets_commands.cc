// Argument checks of the key store's commands. Command workers. Messages name the key, never its
// value.
#include "shell/secrets/secrets_commands.h"

#include "shell/secrets/provider_keys.h"

namespace ombry::shell {
namespace {

using secrets::Provider;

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

Answer get_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.get");
  if (!provider) return std::unexpected(provider.error());
  auto key = secrets::lookup_key(**provider);
  if (!key) return std::unexpected(std::move(key.error()));
  if (!*key) return Json(nullptr);
  return Json(std::move(**key));
}

Answer set_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.set");
  if (!provider) return std::unexpected(provider.error());
  std::string secret;
  std::string error;
  // A key of another type is refused without quoting it.
  if (const Json* args = std::get_if<Json>(&payload);
      args && args->is_object() && args->contains("secret") && !(*args)["secret"].is_string()) {
    return std::unexpected(std::string("invalid args `secret` for command `secrets.set`: expected a string"));
  }
  if (!dispatch::take(payload, "secrets.set", "secret", secret, error)) return std::unexpected(std::move(error));
  return dispatch::to_answer(secrets::store_key(**provider, secret));
}

Answer delete_key(const AppHandle&, Payload& payload) {
  const auto provider = take_provider(payload, "secrets.delete");
  if (!provider) return std::unexpected(provider.error());
  return dispatch::to_answer(secrets::clear_key(**provider));
}

}  // namespace

void add_secrets_commands(CommandTable& table) {
  table.push_back({"secrets.get", true, get_key});
  table.push_back({"secrets.set", true, set_key});
  table.push_back({"secrets.delete", true, delete_key});
}

}  // namespace ombry::shell
