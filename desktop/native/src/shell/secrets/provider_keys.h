// The protected store of the users' own assistant provider keys, over the Secret Service
// (libsecret). Each key is one item of the app's own schema, found by its provider, the user who
// stored it and the app id. Any thread but the window's main thread: a call blocks while the store
// asks the user to unlock it. Keys are never logged nor put into messages.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ombry::shell::secrets {

inline constexpr const char* kSchemaName = "app.ombry.desktop.ProviderKey";

// The providers whose keys may be stored, and the label the store shows for each.
struct Provider {
  std::string_view id;
  std::string_view label;
};
inline constexpr Provider kProviders[] = {
    {"google", "Google Gemini"},
    {"deepseek", "DeepSeek"},
};
const Provider* find_provider(std::string_view id);

// The signed-in user's key, or nullopt when that user has none. An item written before keys had
// owners (no user attribute) is taken over by this user on the way: stored under the user, then
// removed.
std::expected<std::optional<std::string>, std::string> lookup_key(const Provider& provider, const std::string& user);
// Stores or replaces the user's key. An empty key removes the stored one.
std::expected<void, std::string> store_key(const Provider& provider, const std::string& user, const std::string& key);
// Removes the user's key; nothing stored is no failure.
std::expected<void, std::string> clear_key(const Provider& provider, const std::string& user);
// Removes the items that belong to nobody (written before keys had owners): used while nobody is
// signed in, so that such a key never reaches whoever signs in next.
std::expected<void, std::string> clear_unowned_keys(const Provider& provider);

}  // namespace ombry::shell::secrets
