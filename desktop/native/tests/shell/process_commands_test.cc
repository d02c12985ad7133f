// process.exit and process.restart through the command runner, as the bridge invokes them.
#include "shell/process_commands.h"

#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "dispatch/command_runner.h"

namespace ombry::shell {
namespace {

// Sends process.exit and process.restart through a real CommandRunner, with handlers that write to
// a Calls value instead of ending the test process. invoke() blocks until the command has
// answered, so the checks that follow it look at a finished command.
struct Calls {
  // Empty means exit was not called, which differs from a call with code 0.
  std::optional<int> exit_code;
  int restarts = 0;
};

Answer invoke(CommandRunner& runner, const std::string& name, const Json& args) {
  std::promise<Answer> answer;
  // The callback refers to a local promise, which is sound because the function waits for the
  // answer before returning.
  runner.submit(name, args, [&answer](Answer result) { answer.set_value(std::move(result)); });
  return answer.get_future().get();
}

TEST(ProcessCommands, ExitAndRestartReachTheShell) {
  Calls calls;
  CommandTable table;
  add_process_commands(
      table, {.exit = [&calls](int code) { calls.exit_code = code; }, .restart = [&calls] { ++calls.restarts; }});
  CommandRunner runner(std::move(table), AppHandle());
  runner.open();

  EXPECT_EQ(invoke(runner, "process.exit", Json::object()), Answer(Json(nullptr)));
  // Without a code argument the exit code is 0.
  EXPECT_EQ(calls.exit_code, 0);
  EXPECT_EQ(invoke(runner, "process.exit", {{"code", 3}}), Answer(Json(nullptr)));
  EXPECT_EQ(calls.exit_code, 3);

  calls.exit_code.reset();
  // A string, a fraction and 2^40, which is too large for a 32-bit int.
  for (const Json& bad : {Json("3"), Json(1.5), Json(std::int64_t{1} << 40)}) {
    const Answer answer = invoke(runner, "process.exit", {{"code", bad}});
    EXPECT_FALSE(answer) << bad.dump();
  }
  EXPECT_FALSE(calls.exit_code);

  EXPECT_EQ(invoke(runner, "process.restart", Json::object()), Answer(Json(nullptr)));
  EXPECT_EQ(calls.restarts, 1);
  // Command names are case-sensitive.
  EXPECT_FALSE(invoke(runner, "process.Restart", Json::object()));
}

}  // namespace
}  // namespace ombry::shell
