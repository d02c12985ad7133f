// The protected store of the user's own assistant provider keys, over the Secret Service
// (libsecret). Each key is one item of the app's own schema, found by its provider and the app
// id. Any thread but the window's main thread: a call blocks while the store asks the user to
// unlock it. Keys are never logged nor put into messages.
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

// The stored key, or nullopt when none is stored.
std::expected<std::optional<std::string>, std::string> lookup_key(const Provider& provider);
// Stores or replaces the key. An empty key removes the stored one.
std::expected<void, std::string> store_key(const Provider& provider, const std::string& key);
// Removes the stored key; nothing stored is no failure.
std::expected<void, std::string> clear_key(const Provider& provider);

}  // namespace ombry::shell::secrets
