// When the caret's rest begins: in the middle of a shown half of its blink, counted from the input
// that started it shown, so that the caret that stays is a visible one.
#include "shell/webkit/caret_rest.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace ombry::shell::webkit {
namespace {

struct Case {
  const char* name;
  int period_ms;
  std::int64_t since_shown_ms;
  std::int64_t wait_ms;
};

TEST(CaretRest, BeginsInTheMiddleOfAShownHalf) {
  // GTK's default period: shown for 600 ms, hidden for 600 ms; the engine starts it 30 ms after its key.
  const Case cases[] = {
      {"in the middle of the first shown half", 1200, 330, 0},
      {"early in a shown half", 1200, 30, 300},
      {"in the hidden half", 1200, 930, 600},
      {"late in the hidden half, many blinks on", 1200, 10 * 1200 + 1100, 430},
      {"a few ms off the middle is close enough", 1200, 10 * 1200 + 350, 0},
      {"just after the middle waits for the next blink", 1200, 10 * 1200 + 450, 1080},
      {"before the engine has restarted it", 1200, 0, 330},
      {"another period", 400, 4 * 400 + 130, 0},
      {"no blink at all", 0, 5000, 0},
      {"already resting", kRestingBlinkMs, 5000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wait_for_shown_caret_ms(c.period_ms, c.since_shown_ms), c.wait_ms) << c.name;
  }
}

}  // namespace
}  // namespace ombry::shell::webkit
