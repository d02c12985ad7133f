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

#include "lib/command_runner.h"
#include "shell/app_paths.h"
#include "shell/secrets/provider_keys.h"
#include "shell/secrets/secrets_commands.h"

namespace ombry {
namespace {

// Runs the secrets commands through a real CommandRunner, by name and with JSON arguments, and
// waits for each answer. A test can therefore read the store straight after a call and find the
// command's work done.
class SecretsCommands {
 public:
  SecretsCommands() : runner_(table(), AppHandle()) { runner_.open(); }

  // The promise turns the runner's callback into a return value. The callback refers to a local of
  // this call, so the wait in get() is what keeps that local alive until the answer is there. A
  // callback that never came would block the test, and a second one would throw.
  Answer run(const std::string& name, const std::string& args) {
    std::promise<Answer> answer;
    runner_.submit(name, Payload(Json::parse(args)), [&](Answer result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
  }

 private:
  // Static because the constructor calls it to initialise runner_, before the object is complete.
  static CommandTable table() {
    CommandTable commands;
    shell::add_secrets_commands(commands);
    return commands;
  }
  CommandRunner runner_;
};

// What can be checked about an item without its secret: the label people see and the attributes it
// is found by.
struct StoredItem {
  std::string label;
  std::map<std::string, std::string> attributes;
};

// Any item that names this app, whatever its schema and other attributes.
const SecretSchema kAnyAppItem = {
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

// An item as the program wrote them before keys had owners: provider and application only.
void store_unowned_key(const char* provider, const char* key) {
  // Uses the program's own schema name but has no "user" attribute, and that absence is what makes
  // the key nobody's. The entry with a null name ends the attribute list.
  static const SecretSchema old_schema = {shell::secrets::kSchemaName,
                                          SECRET_SCHEMA_NONE,
                                          {{"provider", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                          0,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};
  GError* error = nullptr;
  // The attributes are variable arguments, name then value, and the closing nullptr is what ends
  // them. Each name has to be one the schema lists.
  secret_password_store_sync(&old_schema, SECRET_COLLECTION_DEFAULT, "Ombry assistant key (old)", key, nullptr, &error,
                             "provider", provider, "application", shell::kAppIdentifier, nullptr);
  // A failed ASSERT returns from this helper only; the calling test records the failure and runs
  // on.
  ASSERT_EQ(error, nullptr) << error->message;
}

// Every item of the store that names this app, read without the app's own code.
std::vector<StoredItem> items_of_the_app() {
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for every match, where the default would give one at most. The secrets
  // themselves are not loaded, as no flag asks for them.
  GList* found = secret_password_search_sync(&kAnyAppItem, SECRET_SEARCH_ALL, nullptr, &error, "application",
                                             shell::kAppIdentifier, nullptr);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  // After a failed search the list is null, so the loop is skipped and an empty vector comes back.
  // The EXPECT above is what tells that apart from an empty store.
  if (error) g_error_free(error);
  std::vector<StoredItem> items;
  for (GList* item = found; item; item = item->next) {
    auto* retrievable = SECRET_RETRIEVABLE(item->data);
    StoredItem stored;
    gchar* label = secret_retrievable_get_label(retrievable);
    stored.label = label ? label : "";
    g_free(label);
    // The table is a reference of our own and holds the strings, so they are copied into the map
    // before the unref below.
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
  // Both the list and a reference to each item belong to the caller; this releases the two
  // together, and a null list is fine.
  g_list_free_full(found, g_object_unref);
  return items;
}

// The tests share one keyring, so SetUp empties it of the app's items before each of them. Run at
// the same time on one bus, they would delete each other's items.
class SecretsKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never the user's own keyring: scripts/with-keyring sets this on its throw-away bus.
    if (!std::getenv("OMBRY_TEST_KEYRING")) GTEST_SKIP() << "run through scripts/with-keyring";
    GError* error = nullptr;
    // The broad schema also catches keys without an owner left by an earlier test. The return
    // value only says whether something was removed, so an empty store is no failure and just the
    // error is checked.
    secret_password_clear_sync(&kAnyAppItem, nullptr, &error, "application", shell::kAppIdentifier, nullptr);
    ASSERT_EQ(error, nullptr) << error->message;
  }

  // The user is a Json so that a test can pass nullptr for nobody: get("google", nullptr) sends
  // {"provider":"google","user":null}.
  Answer get(const char* provider, const Json& user) {
    return commands_.run("secrets.get", Json{{"provider", provider}, {"user", user}}.dump());
  }
  Answer set(const char* provider, const Json& user, const char* secret) {
    return commands_.run("secrets.set", Json{{"provider", provider}, {"user", user}, {"secret", secret}}.dump());
  }
  Answer remove(const char* provider, const Json& user) {
    return commands_.run("secrets.delete", Json{{"provider", provider}, {"user", user}}.dump());
  }

  SecretsCommands commands_;
};

TEST_F(SecretsKeyring, SetGetDeleteRoundTrip) {
  // A key that was never stored is answered with null, not with a rejection.
  EXPECT_EQ(get("google", "user-a"), Json(nullptr));

  EXPECT_EQ(set("google", "user-a", "AIza-first"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json("AIza-first"));
  // Keyed by provider.
  EXPECT_EQ(get("deepseek", "user-a"), Json(nullptr));

  // Quotes and characters outside ASCII have to survive the JSON arguments, the store and the way
  // back unchanged.
  EXPECT_EQ(set("deepseek", "user-a", "sk-ü ✓ \"quoted\""), Json(nullptr));
  EXPECT_EQ(set("google", "user-a", "AIza-second"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json("AIza-second"));
  EXPECT_EQ(get("deepseek", "user-a"), Json("sk-ü ✓ \"quoted\""));

  // One item per provider, clearly the app's and the user's.
  const auto items = items_of_the_app();
  // Three keys were set, but the second one for google replaced the first, which leaves two items.
  ASSERT_EQ(items.size(), 2u);
  std::map<std::string, std::string> labels;
  for (const StoredItem& item : items) {
    // libsecret itself adds xdg:schema to an item to record the schema's name.
    EXPECT_EQ(item.attributes.at("xdg:schema"), shell::secrets::kSchemaName);
    EXPECT_EQ(item.attributes.at("application"), shell::kAppIdentifier);
    EXPECT_EQ(item.attributes.at("user"), "user-a");
    // Collected by provider because the search promises no order.
    labels[item.attributes.at("provider")] = item.label;
  }
  EXPECT_EQ(labels["google"], "Ombry assistant key (Google Gemini)");
  EXPECT_EQ(labels["deepseek"], "Ombry assistant key (DeepSeek)");

  EXPECT_EQ(remove("google", "user-a"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json(nullptr));
  EXPECT_EQ(get("deepseek", "user-a"), Json("sk-ü ✓ \"quoted\""));
  // Deleting what is not there is no failure; an empty key clears the stored one.
  EXPECT_EQ(remove("google", "user-a"), Json(nullptr));
  EXPECT_EQ(set("deepseek", "user-a", ""), Json(nullptr));
  EXPECT_EQ(get("deepseek", "user-a"), Json(nullptr));
  // Counting the items shows that the empty key removed the item and did not store an empty
  // secret.
  EXPECT_TRUE(items_of_the_app().empty());
}

TEST_F(SecretsKeyring, EachUserSeesOnlyTheirOwnKeys) {
  EXPECT_EQ(set("google", "user-a", "AIza-of-a"), Json(nullptr));
  EXPECT_EQ(get("google", "user-b"), Json(nullptr));
  // B's writes and removals never reach A's item, and nobody's read never shows it.
  EXPECT_EQ(set("google", "user-b", "AIza-of-b"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json("AIza-of-a"));
  EXPECT_EQ(get("google", nullptr), Json(nullptr));
  EXPECT_EQ(remove("google", "user-b"), Json(nullptr));
  EXPECT_EQ(remove("google", nullptr), Json(nullptr));
  EXPECT_EQ(get("google", "user-b"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json("AIza-of-a"));
  // An id that holds another as its start is another user.
  EXPECT_EQ(get("google", "user-"), Json(nullptr));
  // The trailing space counts: ids are compared whole and not trimmed.
  EXPECT_EQ(get("google", "user-a "), Json(nullptr));
  // Only A's item is left, so B's was really removed and the reads that found nothing created
  // none.
  ASSERT_EQ(items_of_the_app().size(), 1u);
}

TEST_F(SecretsKeyring, AKeyOfNobodyGoesToTheFirstUserWhoReadsIt) {
  store_unowned_key("google", "AIza-old");
  store_unowned_key("deepseek", "sk-old");
  // This read does more than answer: it makes the key user-a's, which the next reads depend on.
  EXPECT_EQ(get("google", "user-a"), Json("AIza-old"));
  // Moved, not copied: B never gets it afterwards.
  EXPECT_EQ(get("google", "user-b"), Json(nullptr));
  EXPECT_EQ(get("google", "user-a"), Json("AIza-old"));

  // A key the user stored since wins over an old one, and the old one still goes.
  EXPECT_EQ(set("deepseek", "user-b", "sk-new"), Json(nullptr));
  EXPECT_EQ(get("deepseek", "user-b"), Json("sk-new"));
  // Had the old key survived B's set and get, this read would hand "sk-old" to A.
  EXPECT_EQ(get("deepseek", "user-a"), Json(nullptr));

  std::map<std::string, std::string> owners;
  for (const StoredItem& item : items_of_the_app()) {
    // Checked before at("user") below, which would throw on an item that still has no owner.
    ASSERT_TRUE(item.attributes.contains("user")) << item.label;
    owners[item.attributes.at("provider")] = item.attributes.at("user");
  }
  EXPECT_EQ(owners, (std::map<std::string, std::string>{{"google", "user-a"}, {"deepseek", "user-b"}}));
}

TEST_F(SecretsKeyring, AKeyOfNobodyFoundWhileNobodyIsSignedInIsDeleted) {
  for (const char* command : {"secrets.get", "secrets.delete"}) {
    SCOPED_TRACE(command);
    // Stored anew in each round, because the command under test deletes it.
    store_unowned_key("google", "AIza-old");
    EXPECT_EQ(set("google", "user-b", "AIza-of-b"), Json(nullptr));
    EXPECT_EQ(commands_.run(command, R"({"provider":"google","user":null})"), Json(nullptr));
    // A key of nobody still in the store would be handed to user-a here, as "AIza-old".
    EXPECT_EQ(get("google", "user-a"), Json(nullptr));
    // Owned keys stay.
    EXPECT_EQ(get("google", "user-b"), Json("AIza-of-b"));
    ASSERT_EQ(items_of_the_app().size(), 1u);
    // Clears B's key so that the second round starts from an empty store, as the first did.
    EXPECT_EQ(remove("google", "user-b"), Json(nullptr));
  }
}

TEST_F(SecretsKeyring, UnknownProvidersAndBadArgumentsAreRefused) {
  // Provider names match exactly: "Google" and "gemini" are refused although "google" is known. A
  // null user is refused for secrets.set alone, while an empty id is invalid and not another way
  // to say nobody. The secrets given here contain "leak", the word the loop looks for in the
  // rejections.
  struct Case {
    const char* command;
    const char* args;
    const char* message;  // part of the rejection
  } const cases[] = {
      {"secrets.set", R"({"provider":"openai","user":"u","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"provider":"Google","user":"u","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"provider":"","user":"u","secret":"sk-leak"})", "unknown provider"},
      {"secrets.set", R"({"user":"u","secret":"sk-leak"})", "missing required key provider"},
      {"secrets.set", R"({"provider":7,"user":"u","secret":"sk-leak"})", "invalid args `provider`"},
      {"secrets.set", R"({"provider":"google","user":"u"})", "missing required key secret"},
      {"secrets.set", R"({"provider":"google","user":"u","secret":["sk-leak"]})", "invalid args `secret`"},
      {"secrets.set", R"({"provider":"google","user":"u","secret":"sk\u0000leak"})", "NUL"},
      // Whose key it is must be said; nobody stores none.
      {"secrets.set", R"({"provider":"google","secret":"sk-leak"})", "missing required key user"},
      {"secrets.set", R"({"provider":"google","user":null,"secret":"sk-leak"})", "Nobody is signed in"},
      {"secrets.set", R"({"provider":"google","user":"","secret":"sk-leak"})", "invalid args `user`"},
      {"secrets.set", R"({"provider":"google","user":42,"secret":"sk-leak"})", "invalid args `user`"},
      {"secrets.set", R"({"provider":"google","user":"a\u0000b","secret":"sk-leak"})", "invalid args `user`"},
      {"secrets.get", R"({"provider":"openai","user":"u"})", "unknown provider"},
      {"secrets.get", R"({"user":"u"})", "missing required key provider"},
      {"secrets.get", R"({"provider":"google"})", "missing required key user"},
      {"secrets.get", R"({"provider":"google","user":["u"]})", "invalid args `user`"},
      {"secrets.delete", R"({"provider":"gemini","user":"u"})", "unknown provider"},
      {"secrets.delete", R"({"provider":"google"})", "missing required key user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const Answer answer = commands_.run(c.command, c.args);
    // Has to hold before error() is read below, since only a rejection carries a message.
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find(c.message), std::string::npos) << answer.error();
    EXPECT_EQ(answer.error().find("leak"), std::string::npos) << "a rejection quotes the key";
  }
  // A refused secrets.set leaves nothing behind, not even where the provider was a valid one.
  EXPECT_TRUE(items_of_the_app().empty());
}

TEST(NoSecretService, StoringAndReadingAreRejected) {
  // On a bus that has the service these commands could succeed and write to its keyring, so the
  // test runs only where the variable is set.
  if (!std::getenv("OMBRY_TEST_NO_SECRET_SERVICE")) GTEST_SKIP() << "run by ctest on a bus without the service";
  SecretsCommands commands;
  // Reading and deleting are rejected as well, also for nobody: a null answer would claim that no
  // key is stored, which cannot be known without the service.
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"secrets.set", R"({"provider":"google","user":"u","secret":"AIza-never-kept"})"},
           {"secrets.get", R"({"provider":"google","user":"u"})"},
           {"secrets.get", R"({"provider":"google","user":null})"},
           {"secrets.delete", R"({"provider":"deepseek","user":"u"})"}}) {
    SCOPED_TRACE(command);
    const Answer answer = commands.run(command, args);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("No Secret Service is running"), std::string::npos) << answer.error();
    // The message for the failed secrets.set must not repeat the key it was given.
    EXPECT_EQ(answer.error().find("never-kept"), std::string::npos);
  }
}

}  // namespace
}  // namespace ombry
