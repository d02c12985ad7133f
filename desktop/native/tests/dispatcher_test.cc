// Dispatcher rules: name matching, argument kinds and order, pool lookup, answers.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "dispatch/command_runner.h"
#include "test_support.h"

namespace ombry {
namespace {

using testing::TempDir;
using testing::TestApp;

// Test bodies that echo what the dispatcher handed them.
std::string echo_integer(std::int64_t value) { return std::to_string(value); }
// Printing through JSON shows that the value arrived as a double: the argument 2 comes back as
// "2.0".
std::string echo_optional_number(std::optional<double> value) { return value ? Json(*value).dump() : "absent"; }
std::string echo_optional_string(std::optional<std::string> value) { return value ? *value : "absent"; }
std::string echo_three(std::string a, std::int64_t b, std::string c) { return a + "|" + std::to_string(b) + "|" + c; }
// Does nothing, since the test that uses it is about a call that fails before the body is reached.
std::expected<void, std::string> pool_null(DbPool&, std::string) { return {}; }

// The listed keys are bound to the function's parameters by position, so their order must match
// the signature; "three" has parameters of mixed types to show this.
CommandTable test_table() {
  return {plain_command("int", &echo_integer, {"entry_id"}),
          plain_command("optnum", &echo_optional_number, {"position"}),
          plain_command("optstr", &echo_optional_string, {"parent_id"}),
          plain_command("three", &echo_three, {"a", "b", "c"}), pool_command("needs_pool", &pool_null, {"page_id"})};
}

// Blocks the test thread until the answer is in, which is why the callback may refer to the local
// promise. The runner must be open already, or this waits forever.
Answer run(CommandRunner& runner, const std::string& name, Payload payload) {
  std::promise<Answer> answer;
  runner.submit(name, std::move(payload), [&](Answer result) { answer.set_value(std::move(result)); });
  return answer.get_future().get();
}

TEST(Dispatcher, ArgumentKinds) {
  CommandRunner runner(test_table(), AppHandle());
  runner.open();
  struct Case {
    const char* command;
    // Kept as text because the spelling decides the number's kind: 7 parses as an integer, while
    // 7.0 and 1e1 parse as floating point and are refused for an integer argument.
    // 9223372036854775808 is one above the largest signed 64-bit value.
    const char* args;
    const char* expected;  // answer string, or nullptr for a rejection
  } const cases[] = {
      {"int", R"({"entry_id":7})", "7"},
      {"int", R"({"entry_id":-1})", "-1"},
      {"int", R"({"entry_id":9223372036854775807})", "9223372036854775807"},
      {"int", R"({"entry_id":-9223372036854775808})", "-9223372036854775808"},
      {"int", R"({"entry_id":7.0})", nullptr},
      {"int", R"({"entry_id":1e1})", nullptr},
      {"int", R"({"entry_id":9223372036854775808})", nullptr},
      {"int", R"({"entry_id":"7"})", nullptr},
      {"int", R"({})", nullptr},
      {"int", R"([7])", nullptr},
      {"optnum", R"({})", "absent"},
      {"optnum", R"({"position":null})", "absent"},
      {"optnum", R"({"position":2})", "2.0"},
      {"optnum", R"({"position":2.5})", "2.5"},
      {"optnum", R"({"position":"2"})", nullptr},
      {"optstr", R"({"parent_id":null})", "absent"},
      {"optstr", R"({"parent_id":"p"})", "p"},
      {"optstr", R"({"parent_id":5})", nullptr},
      {"three", R"({"a":"x","b":1,"c":"","extra":[1]})", "x|1|"},
  };
  for (const auto& c : cases) {
    const Answer answer = run(runner, c.command, Json::parse(c.args));
    if (c.expected) {
      ASSERT_TRUE(answer.has_value()) << c.command << " " << c.args << ": " << answer.error();
      EXPECT_EQ(answer->get<std::string>(), c.expected) << c.command << " " << c.args;
    } else {
      EXPECT_FALSE(answer.has_value()) << c.command << " " << c.args;
    }
  }
}

TEST(Dispatcher, FirstFailingArgumentIsNamed) {
  CommandRunner runner(test_table(), AppHandle());
  runner.open();
  // `a` mistyped, `b` missing: the rejection names `a`.
  const Answer answer = run(runner, "three", Json::parse(R"({"a":1,"c":"z"})"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("`a`"), std::string::npos) << answer.error();
  // With `a` correct, the check goes on to the next key and reports `b`.
  const Answer missing = run(runner, "three", Json::parse(R"({"a":"x","c":"z"})"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("missing required key b"), std::string::npos) << missing.error();
}

TEST(Dispatcher, RawBytesPayloadIsRefused) {
  CommandRunner runner(test_table(), AppHandle());
  runner.open();
  // Raw bytes have no keys, yet the optional argument is not taken as absent: the call is refused
  // and the error names the key.
  const Answer answer = run(runner, "optstr", RawBytes{std::byte{1}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("parent_id"), std::string::npos);
}

TEST(Dispatcher, PoolIsLookedUpBeforeArguments) {
  CommandRunner runner(test_table(), AppHandle());
  runner.open();
  // Both checks would fail here, as the handle has no pool and the arguments lack page_id. The
  // error about `db` shows which one comes first.
  const Answer answer = run(runner, "needs_pool", Json::object());
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().find("`db`"), std::string::npos) << answer.error();
  EXPECT_NE(answer.error().find("needs_pool"), std::string::npos);
}

TEST(Dispatcher, NamesMatchByteForByte) {
  TestApp app;
  EXPECT_EQ(app.invoke("greet", {{"name", "World"}}).value(), "Hello, World! Welcome to Ombry Desktop.");
  EXPECT_EQ(app.invoke("greet", {{"name", ""}}).value(), "Hello, ! Welcome to Ombry Desktop.");
  // Near misses: other case, a trailing space, one letter more, one letter less, and the empty
  // name.
  for (const char* name : {"Greet", "greet ", "greets", "gree", ""}) {
    const Answer answer = app.invoke(name, {{"name", "World"}});
    ASSERT_FALSE(answer.has_value()) << name;
    EXPECT_NE(answer.error().find("not found"), std::string::npos) << answer.error();
  }
  EXPECT_FALSE(app.invoke("greet", Json::object()).has_value());
  EXPECT_FALSE(app.invoke("greet", {{"name", 5}}).has_value());
}

TEST(Dispatcher, NothingRunsBeforeOpen) {
  CommandRunner runner(test_table(), AppHandle());
  std::promise<Answer> answer;
  auto future = answer.get_future();
  runner.submit("int", Json{{"entry_id", 1}}, [&](Answer result) { answer.set_value(std::move(result)); });
  // The wait can only show that nothing ran within 50 ms; the answer after open() then shows that
  // the command was kept and not dropped.
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  runner.open();
  EXPECT_EQ(future.get().value(), "1");
}

TEST(Dispatcher, PayloadMadeOnTheCommandThreadKeepsItsTurn) {
  CommandRunner runner(test_table(), AppHandle());
  std::vector<std::string> order;  // touched on the command thread only
  std::promise<void> done;
  // An answer is recorded as JSON text, so the string 1 appears with its quotes, while an error
  // appears as plain text.
  const auto record = [&](const Answer& answer) { order.push_back(answer ? answer->dump() : answer.error()); };
  // The maker runs when its turn comes, so "made" stands directly before the first answer and the
  // second command cannot overtake it.
  runner.submit("int", CommandRunner::PayloadMaker([&]() -> std::expected<Payload, std::string> {
                  order.push_back("made");
                  return Json{{"entry_id", 1}};
                }),
                record);
  runner.submit("int", Json{{"entry_id", 2}}, record);
  // A maker that fails gives its error as the command's answer, in its own place in the queue.
  runner.submit("int", CommandRunner::PayloadMaker([]() -> std::expected<Payload, std::string> {
                  return std::unexpected("malformed bridge message");
                }),
                record);
  // Posted last to the same queue, so once it has run, the earlier entries are all recorded and
  // the vector can be read here.
  runner.post([&] { done.set_value(); });
  // Opened only after everything is queued, so the order does not depend on how fast the threads
  // are.
  runner.open();
  done.get_future().get();
  EXPECT_EQ(order, (std::vector<std::string>{"made", "\"1\"", "\"2\"", "malformed bridge message"}));
}

TEST(OmbryCmd, AnswersInInputOrder) {
  TempDir dir;
  const auto out = testing::run_ombry_cmd(
      dir.path() / "data", {{{"cmd", "greet"}, {"args", {{"name", "A\"b"}}}}, {{"cmd", "nope"}}, {{"cmd", "greet"}}});
  // The unknown command in the middle does not stop the third, which fails for its own reason:
  // greet without a name.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (Json{{"ok", "Hello, A\"b! Welcome to Ombry Desktop."}}));
  EXPECT_TRUE(out[1].contains("error"));
  EXPECT_TRUE(out[2].contains("error"));
}

}  // namespace
}  // namespace ombry
