/*
 * Pins the exact text that the integer formatting helpers give, at zero, across signs and at the
 * limits of their types.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "report/text.h"

namespace {

TEST(Text, ItoSGivesPlainDecimal) {
  struct Case {
    int value;
    const char* text;
  };
  // INT_MIN has no positive counterpart in int, so a conversion that first negates its argument
  // would overflow on it.
  const std::vector<Case> cases = {{0, "0"},
                                   {7, "7"},
                                   {-7, "-7"},
                                   {10, "10"},
                                   {1000, "1000"},
                                   {INT_MAX, "2147483647"},
                                   {INT_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ItoS(c.value), c.text);
  }
}

TEST(Text, DigittoSOnlyForSingleDigits) {
  for (int digit = 0; digit <= 9; ++digit) {
    SCOPED_TRACE(digit);
    EXPECT_EQ(digittoS(digit), std::string(1, static_cast<char>('0' + digit)));
  }
  // The values just outside 0 to 9 give an empty string, not a neighbouring character.
  EXPECT_EQ(digittoS(-1), "");
  EXPECT_EQ(digittoS(10), "");
}

TEST(Text, AppendIntAppendsToWhatIsThere) {
  std::string text = "id=";
  // No separator is added: 0 and then -45 join as "0-45".
  appendInt(text, 0);
  appendInt(text, -45);
  text += ' ';
  appendInt(text, std::numeric_limits<std::int64_t>::max());
  text += ' ';
  appendInt(text, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(text, "id=0-45 9223372036854775807 -9223372036854775808");
}

}  // namespace
