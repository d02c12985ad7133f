// Provider keys over libsecret's synchronous calls, which run their own main context and so may
// block any thread but the window's. Command workers.
#include "shell/secrets/provider_keys.h"

#include <libsecret/secret.h>

#include <memory>

#include "shell/app_paths.h"

namespace ombry::shell::secrets {
namespace {

const SecretSchema kSchema = {kSchemaName,
                              SECRET_SCHEMA_NONE,
                              {
                                  {"provider", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
  void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// Nobody owns the Secret Service's name on the session bus, or there is no session bus at all.
bool no_service(const GError& error) {
  if (error.domain == G_DBUS_ERROR) {
    return error.code == G_DBUS_ERROR_SERVICE_UNKNOWN || error.code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
           error.code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error.code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
           error.code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error.code == G_DBUS_ERROR_SPAWN_FAILED ||
           error.code == G_DBUS_ERROR_FILE_NOT_FOUND;
  }
  // A bus address that nothing answers on fails as an I/O error while connecting.
  return error.domain == G_IO_ERROR && error.code != G_IO_ERROR_CANCELLED;
}

// `outcome` finishes the sentence: "the key was not stored", "the key cannot be read"...
std::string failure_message(const GError* error, std::string_view outcome) {
  if (!error) return "The secret store stayed locked: " + std::string(outcome);
  if (no_service(*error)) {
    return "No Secret Service is running (a keyring such as GNOME Keyring is needed): " + std::string(outcome);
  }
  return "The secret store failed (" + std::string(error->message) + "): " + std::string(outcome);
}

}  // namespace

const Provider* find_provider(std::string_view id) {
  for (const Provider& provider : kProviders) {
    if (provider.id == id) return &provider;
  }
  return nullptr;
}

std::expected<std::optional<std::string>, std::string> lookup_key(const Provider& provider) {
  const std::string id(provider.id);
  GError* raw_error = nullptr;
  const PasswordPtr password(secret_password_lookup_sync(&kSchema, nullptr, &raw_error, "provider", id.c_str(),
                                                         "application", kAppIdentifier, nullptr));
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_message(error.get(), "the key cannot be read"));
  if (!password) return std::optional<std::string>();
  return std::optional<std::string>(password.get());
}

std::expected<void, std::string> store_key(const Provider& provider, const std::string& key) {
  if (key.empty()) return clear_key(provider);
  if (key.find('\0') != std::string::npos)
    return std::unexpected(std::string("The key holds a NUL character: it was not stored"));
  const std::string id(provider.id);
  const std::string label = "Ombry assistant key (" + std::string(provider.label) + ")";
  GError* raw_error = nullptr;
  const gboolean stored =
      secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), key.c_str(), nullptr, &raw_error,
                                 "provider", id.c_str(), "application", kAppIdentifier, nullptr);
  const ErrorPtr error(raw_error);
  if (!stored || error) return std::unexpected(failure_message(error.get(), "the key was not stored"));
  return {};
}

std::expected<void, std::string> clear_key(const Provider& provider) {
  const std::string id(provider.id);
  GError* raw_error = nullptr;
  // False without an error only says that nothing was stored.
  secret_password_clear_sync(&kSchema, nullptr, &raw_error, "provider", id.c_str(), "application", kAppIdentifier,
                             nullptr);
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_message(error.get(), "the key was not removed"));
  return {};
}

}  // namespace ombry::shell::secrets
