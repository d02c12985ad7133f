// The protected key store's commands against a real Secret Service: SecretsKeyring.* run on a
// throw-away session bus with an unlocked keyring (scripts/with-keyring), NoSecretService.* on a
// bus where nobody provides the service and nothing can be started for it (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "dispatch/command_runner.h"
#include "shell/app_paths.h"
#include "shell/secrets/provider_keys.h"
#include "shell/secrets/secrets_commands.h"

namespace ombry {
namespace {

class SecretsCommands {
 public:
  SecretsCommands() : runner_(table(), AppHandle()) { runner_.open(); }

  Answer run(const std::string& name, const std::string& args) {
    std::promise<Answer> answer;
    runner_.submit(name, Payload(Json::parse(args)), [&](Answer result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
  }

 private:
  static CommandTable table() {
    CommandTable commands;
    shell::add_secrets_commands(commands);
    return commands;
  }
  CommandRunner runner_;
};

struct StoredItem {
  std::string label;
  std::map<std::string, std::string> attributes;
};

// Every item of the store that names this app, read without the app's own code.
std::vector<StoredItem> items_of_the_app() {
  static const SecretSchema any_schema = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  GError* error = nullptr;
  GList* found = secret_password_search_sync(&any_schema, SECRET_SEARCH_ALL, nullptr, &error, "application",
                                             shell::kAppIdentifier, nullptr);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (error) g_error_free(error);
  std::vector<StoredItem> items;
  for (GList* item = found; item; item = item->next) {
    auto* retrievable = SECRET_RETRIEVABLE(item->data);
    StoredItem stored;
    gchar* label = secret_retrievable_get_label(retrievable);
    stored.label = label ? label : "";
    g_free(label);
    GHashTable* attributes = secret_retrievable_get_attributes(retrievable);
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, attributes);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
      stored.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
    }
    g_hash_table_unref(attributes);
    items.push_back(std::move(stored));
  }
  g_list_free_full(found, g_object_unref);
  return items;
}

class SecretsKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never the user's own keyring: scripts/with-keyring sets this on its throw-away bus.
    if (!std::getenv("OMBRY_TEST_KEYRING")) GTEST_SKIP() << "run through scripts/with-keyring";
    for (const char* provider : {"google", "deepseek"}) {
      ASSERT_TRUE(commands_.run("secrets.delete", Json{{"provider", provider}}.dump()));
    }
  }
  SecretsCommands commands_;
};

TEST_F(SecretsKeyring, SetGetDeleteRoundTrip) {
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"google"})"), Json(nullptr));

  EXPECT_EQ(commands_.run("secrets.set", R"({"provider":"google","secret":"AIza-first"})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"google"})"), Json("AIza-first"));
  // Keyed by provider.
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"deepseek"})"), Json(nullptr));

  EXPECT_EQ(commands_.run("secrets.set", R"({"provider":"deepseek","secret":"sk-ü ✓ \"quoted\""})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.set", R"({"provider":"google","secret":"AIza-second"})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"google"})"), Json("AIza-second"));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"deepseek"})"), Json("sk-ü ✓ \"quoted\""));

  // One item per provider, clearly the app's.
  const auto items = items_of_the_app();
  ASSERT_EQ(items.size(), 2u);
  std::map<std::string, std::string> labels;
  for (const StoredItem& item : items) {
    EXPECT_EQ(item.attributes.at("xdg:schema"), shell::secrets::kSchemaName);
    EXPECT_EQ(item.attributes.at("application"), shell::kAppIdentifier);
    labels[item.attributes.at("provider")] = item.label;
  }
  EXPECT_EQ(labels["google"], "Ombry assistant key (Google Gemini)");
  EXPECT_EQ(labels["deepseek"], "Ombry assistant key (DeepSeek)");

  EXPECT_EQ(commands_.run("secrets.delete", R"({"provider":"google"})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"google"})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"deepseek"})"), Json("sk-ü ✓ \"quoted\""));
  // Deleting what is not there is no failure; an empty key clears the stored one.
  EXPECT_EQ(commands_.run("secrets.delete", R"({"provider":"google"})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.set", R"({"provider":"deepseek","secret":""})"), Json(nullptr));
  EXPECT_EQ(commands_.run("secrets.get", R"({"provider":"deepseek"})"), Json(nullptr));
  EXPECT_TRUE(items_of_the_app().empty());
}

TEST_F(SecretsKeyring, UnknownProvidersAndBadArgumentsAreRefused) {
  struct Case {
    const char* command;
    const char* args;
    const char* message;  // part of the rejection
  } const cases[] = {
      {"secrets.set", R"({"provider":"openai","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"provider":"Google","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"provider":"","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"secret":"sk-leak"})", "missing required key provider"},
      {"secrets.set", R"({"provider":7,"secret":"sk-leak"})", "invalid args `provider`"},
      {"secrets.set", R"({"provider":"google"})", "missing required key secret"},
      {"secrets.set", R"({"provider":"google","secret":["sk-leak"]})", "invalid args `secret`"},
      {"secrets.set", R"({"provider":"google","secret":"sk\u0000leak"})", "NUL"},
      {"secrets.get", R"({"provider":"openai"})", "unknown provider"},
      {"secrets.get", R"({})", "missing required key provider"},
      {"secrets.delete", R"({"provider":"gemini"})", "unknown provider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const Answer answer = commands_.run(c.command, c.args);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find(c.message), std::string::npos) << answer.error();
    EXPECT_EQ(answer.error().find("leak"), std::string::npos) << "a rejection quotes the key";
  }
  EXPECT_TRUE(items_of_the_app().empty());
}

TEST(NoSecretService, StoringAndReadingAreRejected) {
  if (!std::getenv("OMBRY_TEST_NO_SECRET_SERVICE")) GTEST_SKIP() << "run by ctest on a bus without the service";
  SecretsCommands commands;
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"secrets.set", R"({"provider":"google","secret":"AIza-never-kept"})"},
           {"secrets.get", R"({"provider":"google"})"},
           {"secrets.delete", R"({"provider":"deepseek"})"}}) {
    SCOPED_TRACE(command);
    const Answer answer = commands.run(command, args);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("No Secret Service is running"), std::string::npos) << answer.error();
    EXPECT_EQ(answer.error().find("never-kept"), std::string::npos);
  }
}

}  // namespace
}  // namespace ombry
