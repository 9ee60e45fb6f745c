// QUARNELSTROBEX_TIMEOUT: a whole number of seconds from 1 to 86400, nothing else.

#include "app/timeout_setting.h"

#include <gtest/gtest.h>

namespace {

// Leading zeros pass ("003" is 3) but a zero value does not; signs, spaces, fractions, units, hex,
// exponents, values above 86400 and values past the int range all give nullopt.
TEST(TimeoutSettingTest, ParsesWholeSecondsFromOneTo86400) {
  const struct {
    const char* text;
    std::optional<int> seconds;
  } cases[] = {
      {"1", 1},
      {"3", 3},
      {"30", 30},
      {"86400", 86400},
      {"003", 3},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"86401", std::nullopt},
      {"2147483648", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+3", std::nullopt},
      {"1.5", std::nullopt},
      {"3s", std::nullopt},
      {"3 ", std::nullopt},
      {" 3", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  // The text is streamed into each failure so that a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(ParseTimeout(c.text), c.seconds) << c.text;
}

}  // namespace
