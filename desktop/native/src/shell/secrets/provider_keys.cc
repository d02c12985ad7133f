// Provider keys over libsecret's synchronous calls, which run their own main context and so may
// block any thread but the window's. Command workers.
#include "shell/secrets/provider_keys.h"

#include <libsecret/secret.h>

#include <memory>
#include <vector>

#include "shell/app_paths.h"

namespace ombry::shell::secrets {
namespace {

const SecretSchema kSchema = {kSchemaName,
                              SECRET_SCHEMA_NONE,
                              {
                                  {"provider", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

struct ListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ListFree>;

struct ValueFree {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

struct TableFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

bool has_owner(SecretRetrievable* item) {
  const std::unique_ptr<GHashTable, TableFree> attributes(secret_retrievable_get_attributes(item));
  return attributes && g_hash_table_contains(attributes.get(), "user");
}

// The provider's items that carry no user: every item written before keys had owners. A search by
// some attributes also finds items that carry more, so the owned ones are left out here.
std::expected<std::vector<SecretRetrievable*>, std::string> find_unowned(const std::string& provider, ItemList& holder,
                                                                         std::string_view outcome) {
  GError* raw_error = nullptr;
  holder.reset(secret_password_search_sync(
      &kSchema, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &raw_error,
      "provider", provider.c_str(), "application", kAppIdentifier, nullptr));
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_message(error.get(), outcome));
  std::vector<SecretRetrievable*> unowned;
  for (GList* at = holder.get(); at; at = at->next) {
    auto* item = SECRET_RETRIEVABLE(at->data);
    if (!has_owner(item)) unowned.push_back(item);
  }
  return unowned;
}

std::expected<void, std::string> remove_items(const std::vector<SecretRetrievable*>& items, std::string_view outcome) {
  for (SecretRetrievable* item : items) {
    // Items found on the Secret Service are its items; nothing else can be removed one by one.
    if (!SECRET_IS_ITEM(item)) {
      return std::unexpected("The secret store cannot remove a single item: " + std::string(outcome));
    }
    GError* raw_error = nullptr;
    secret_item_delete_sync(SECRET_ITEM(item), nullptr, &raw_error);
    const ErrorPtr error(raw_error);
    if (error) return std::unexpected(failure_message(error.get(), outcome));
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> lookup_owned(const std::string& provider,
                                                                    const std::string& user) {
  GError* raw_error = nullptr;
  const PasswordPtr password(secret_password_lookup_sync(&kSchema, nullptr, &raw_error, "provider", provider.c_str(),
                                                         "user", user.c_str(), "application", kAppIdentifier, nullptr));
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_message(error.get(), "the key cannot be read"));
  if (!password) return std::optional<std::string>();
  return std::optional<std::string>(password.get());
}

}  // namespace

const Provider* find_provider(std::string_view id) {
  for (const Provider& provider : kProviders) {
    if (provider.id == id) return &provider;
  }
  return nullptr;
}

std::expected<std::optional<std::string>, std::string> lookup_key(const Provider& provider, const std::string& user) {
  const std::string id(provider.id);
  auto owned = lookup_owned(id, user);
  if (!owned) return owned;

  ItemList holder;
  const auto unowned = find_unowned(id, holder, "the key cannot be read");
  if (!unowned) return std::unexpected(unowned.error());
  if (unowned->empty()) return owned;
  // An item that belongs to nobody goes to this user, the first to read it; a key the user has
  // stored since wins over it.
  std::optional<std::string> key = std::move(*owned);
  if (!key) {
    GError* raw_error = nullptr;
    const ValuePtr value(secret_retrievable_retrieve_secret_sync(unowned->front(), nullptr, &raw_error));
    const ErrorPtr error(raw_error);
    if (error) return std::unexpected(failure_message(error.get(), "the key cannot be read"));
    const gchar* text = value ? secret_value_get_text(value.get()) : nullptr;
    if (text && *text) {
      // The old item is removed only once the key is kept under its new owner.
      if (auto stored = store_key(provider, user, text); !stored) return std::unexpected(stored.error());
      key = std::string(text);
    }
  }
  if (auto removed = remove_items(*unowned, "the key cannot be read"); !removed) {
    return std::unexpected(removed.error());
  }
  return key;
}

std::expected<void, std::string> store_key(const Provider& provider, const std::string& user, const std::string& key) {
  if (key.empty()) return clear_key(provider, user);
  if (key.find('\0') != std::string::npos)
    return std::unexpected(std::string("The key holds a NUL character: it was not stored"));
  const std::string id(provider.id);
  const std::string label = "Ombry assistant key (" + std::string(provider.label) + ")";
  GError* raw_error = nullptr;
  const gboolean stored =
      secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), key.c_str(), nullptr, &raw_error,
                                 "provider", id.c_str(), "user", user.c_str(), "application", kAppIdentifier, nullptr);
  const ErrorPtr error(raw_error);
  if (!stored || error) return std::unexpected(failure_message(error.get(), "the key was not stored"));
  return {};
}

std::expected<void, std::string> clear_key(const Provider& provider, const std::string& user) {
  const std::string id(provider.id);
  GError* raw_error = nullptr;
  // False without an error only says that nothing was stored.
  secret_password_clear_sync(&kSchema, nullptr, &raw_error, "provider", id.c_str(), "user", user.c_str(), "application",
                             kAppIdentifier, nullptr);
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_message(error.get(), "the key was not removed"));
  return {};
}

std::expected<void, std::string> clear_unowned_keys(const Provider& provider) {
  ItemList holder;
  const auto unowned = find_unowned(std::string(provider.id), holder, "the key was not removed");
  if (!unowned) return std::unexpected(unowned.error());
  return remove_items(*unowned, "the key was not removed");
}

}  // namespace ombry::shell::secrets
